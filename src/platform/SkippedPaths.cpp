/*
 * Collects paths that could not be used, turns raw path bytes into printable text, and classifies
 * a path by asking the system about it. CheckNamedPath records a failure through
 * SkippedPaths::add, with the reason taken from errno where a call failed. PrintablePath relies on
 * Utf8SequenceAt to decide which bytes may stand as characters.
 */
#include "platform/SkippedPaths.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

void SkippedPaths::add(QByteArray path, SkipReason reason) {
    if (int(kept.size()) < kMostKept)
        kept.push_back({std::move(path), reason});
    else
        ++notKept;
}

// Going through add applies the limit to the merged list too: 990 kept here plus 20 kept and 5
// counted there gives 1000 kept and 15 counted.
void SkippedPaths::append(const SkippedPaths& other) {
    for (const SkippedPath& path : other.kept)
        add(path.path, path.reason);
    notKept += other.notKept;
}

SkipReason SkipReasonForError(int error) {
    return error == EACCES || error == EPERM ? SkipReason::NoPermission : SkipReason::Unreadable;
}

namespace {

// The length of the valid UTF-8 sequence starting at `i`, 0 when none does.
int Utf8SequenceAt(const QByteArray& bytes, qsizetype i) {
    const auto byte = [&](qsizetype at) { return static_cast<unsigned char>(bytes[at]); };
    const unsigned char lead = byte(i);
    int length = 0;
    unsigned int lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    // The mask strips the length marker from the lead byte. For E2 82 AC, 0xFF >> 4 leaves 2 from
    // E2, and the next two bytes add six bits each, giving 0x20AC.
    unsigned int codePoint = lead & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are no text.
    if (codePoint < lowest || (codePoint >= 0xD800 && codePoint <= 0xDFFF) ||
        codePoint > 0x10FFFF)
        return 0;
    return length;
}

} // namespace

QString PrintablePath(const QByteArray& path) {
    QString text;
    const auto escape = [&](unsigned char byte) {
        // toUpper also raises the "x", so the character at index 1 is put back: "\x0a" becomes
        // "\X0A", then "\x0A".
        text += QStringLiteral("\\x%1").arg(uint(byte), 2, 16, QLatin1Char('0')).toUpper().replace(
            1, 1, QLatin1Char('x'));
    };
    for (qsizetype i = 0; i < path.size();) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        // Zero for ASCII, so a newline reaches the last branch, as does a byte that starts no
        // valid sequence; that one byte is escaped and decoding resumes at the next.
        const int length = c >= 0x80 ? Utf8SequenceAt(path, i) : 0;
        if (c == '\\') {
            text += QLatin1String("\\\\");
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            text += QLatin1Char(char(c));
            ++i;
        } else if (length > 0) {
            const QString character = QString::fromUtf8(path.mid(i, length));
            // C1 controls are as unprintable as the C0 ones.
            if (character.at(0).category() == QChar::Other_Control) {
                for (int k = 0; k < length; ++k)
                    escape(static_cast<unsigned char>(path[i + k]));
            } else {
                text += character;
            }
            i += length;
        } else {
            escape(c);
            ++i;
        }
    }
    return text;
}

NamedPathKind CheckNamedPath(const QByteArray& path, SkippedPaths& skipped) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) {
        // Saved first, because the lstat below may overwrite errno.
        const int error = errno;
        struct stat link {};
        // A link that leads nowhere is there, only unusable.
        if ((error == ENOENT || error == ENOTDIR) && ::lstat(path.constData(), &link) != 0)
            return NamedPathKind::Missing;
        skipped.add(path, SkipReasonForError(error));
        return NamedPathKind::Skipped;
    }
    // If decoding and encoding again changes the bytes, a QString path would name something else.
    if (QFile::encodeName(QFile::decodeName(path)) != path) {
        skipped.add(path, SkipReason::NameNotText);
        return NamedPathKind::Skipped;
    }
    if (S_ISDIR(st.st_mode))
        return NamedPathKind::Folder;
    // Folders have already returned, and a pipe or device counts as File without this test.
    if (S_ISREG(st.st_mode) && ::access(path.constData(), R_OK) != 0) {
        skipped.add(path, SkipReasonForError(errno));
        return NamedPathKind::Skipped;
    }
    return NamedPathKind::File;
}
