#include "platform/IniFile.h"

#include "platform/RegularFile.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>
#include <QStringView>

#include <cerrno>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Conventions beyond those in the header, chosen so that language files
// written for the Windows profile reader read the same here:
//  - lines whose first non-blank character is ';' or '#' are comments (no
//    translated key starts with '#', so this never hides a text);
//  - "blanks" are space, tab, vertical tab and form feed; a no-break space is
//    part of the text, since some languages put one before a colon;
//  - one pair of matching double or single quotes around a value is removed,
//    as the Windows reader does, so a value can keep leading or trailing
//    blanks; nothing inside a value is interpreted;
//  - a section header is the text between '[' and the last ']' of the line,
//    trimmed; a '[' line without ']' and a line without '=' are ignored;
//  - a section that appears twice continues where it left off;
//  - a file without a BOM is read as UTF-8, or as Latin-1 when it is not valid
//    UTF-8 (old language files were saved in an 8-bit code page); a lone CR
//    also ends a line.

namespace platform {
namespace {

// Language files are a few kilobytes; anything far larger is not one, and
// reading it whole 36 times per language change would stall the window.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

bool readRegularFile(const QString& path, QByteArray* out) {
    return ReadRegularFile(path, out, true, kMaxFileSize) == FileRead::Read;
}

QString decodeUtf16(const QByteArray& bytes, bool bigEndian) {
    QString text;
    const qsizetype units = bytes.size() / 2;
    text.resize(units);
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    for (qsizetype i = 0; i < units; ++i) {
        const uchar a = p[2 * i];
        const uchar b = p[2 * i + 1];
        text[i] = QChar(bigEndian ? char16_t((a << 8) | b) : char16_t((b << 8) | a));
    }
    return text;
}

QString decode(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE"))
        return decodeUtf16(bytes.mid(2), false);
    if (bytes.startsWith("\xFE\xFF"))
        return decodeUtf16(bytes.mid(2), true);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

QStringView trimBlanks(QStringView s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

QStringView unquote(QStringView value) {
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

namespace {

// The value of each of `keys` found in the section (the first occurrence of
// each), by the index of the key; stops early once the first key is found.
std::vector<std::optional<QString>> readValues(const QString& path, const QString& section,
                                               const QStringList& keys) {
    std::vector<std::optional<QString>> values(size_t(keys.size()));
    if (path.isEmpty() || keys.isEmpty())
        return values;
    QByteArray bytes;
    if (!readRegularFile(path, &bytes))
        return values;
    const QString text = decode(bytes);
    const QStringView wantedSection = trimBlanks(section);
    std::vector<QStringView> wantedKeys;
    for (const QString& key : keys)
        wantedKeys.push_back(trimBlanks(key));

    bool inSection = false;
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size && !values.front()) {
        qsizetype end = pos;
        while (end < size && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = trimBlanks(QStringView(text).mid(pos, end - pos));
        // CRLF: skip both characters of the pair.
        pos = end + ((end + 1 < size && text[end] == u'\r' && text[end + 1] == u'\n') ? 2 : 1);

        if (line.isEmpty() || line.front() == u';' || line.front() == u'#')
            continue;
        if (line.front() == u'[') {
            const qsizetype close = line.lastIndexOf(u']');
            if (close < 0)
                continue;
            inSection =
                trimBlanks(line.mid(1, close - 1)).compare(wantedSection, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QStringView lineKey = trimBlanks(line.left(equals));
        for (size_t i = 0; i < wantedKeys.size(); ++i) {
            // An empty key names nothing.
            if (values[i] || wantedKeys[i].isEmpty() ||
                lineKey.compare(wantedKeys[i], Qt::CaseInsensitive) != 0)
                continue;
            values[i] = unquote(trimBlanks(line.mid(equals + 1))).toString();
        }
    }
    return values;
}

} // namespace

QString ReadProfileString(const QString& path, const QString& section, const QString& key,
                          const QString& defaultValue) {
    return readValues(path, section, {key}).front().value_or(defaultValue);
}

std::optional<QString> ReadFirstProfileString(const QString& path, const QString& section,
                                              const QStringList& keys) {
    for (std::optional<QString>& value : readValues(path, section, keys)) {
        if (value)
            return value;
    }
    return std::nullopt;
}

} // namespace platform
