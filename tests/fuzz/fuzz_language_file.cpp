// Fuzzes the language-file reader with whole files. Two kinds of input:
//  - most inputs are the file itself, looked up with real keys; a found value
//    must never span lines (so real language files make good seeds);
//  - an input starting with byte 01 writes a known "[Language]" entry first,
//    followed by the fuzzer's bytes as the rest of the file, in UTF-8 or
//    UTF-16; whatever follows, the first entry must read back exactly.

#include "FuzzFolder.h"

#include "platform/IniFile.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

const QString kMissing = QStringLiteral("\x01missing");

QString LanguageFile() {
    static const QString path = fuzz::ScratchFolder() + QStringLiteral("/lang.ini");
    return path;
}

void LookUpRealKeys(const QByteArray& bytes) {
    fuzz::WriteFile(LanguageFile(), bytes);
    static const char* const kKeys[] = {
        "Form1.btnAddFiles.Caption",
        "Form1.Lv.Columns[0].Caption",
        "Msg.Completed",
        "",
        "=",
        "[Language]",
    };
    for (const char* key : kKeys) {
        for (const char* section : {"Language", "", "language "}) {
            const QString value = platform::ReadProfileString(
                LanguageFile(), QString::fromLatin1(section), QString::fromLatin1(key), kMissing);
            FUZZ_CHECK(!value.contains(u'\n') && !value.contains(u'\r'), "value spans lines: %s",
                       qPrintable(value));
            FUZZ_CHECK(!QByteArray(key).isEmpty() || value == kMissing, "empty key found %s",
                       qPrintable(value));
        }
    }
    // Several keys read at once (a text's plural forms) give the first of
    // them that one-key lookups find.
    const QStringList keys{QStringLiteral("sSizeBytes[few]"), QStringLiteral("sSizeBytes[other]"),
                           QStringLiteral("Form1.Lv.Columns[0].Caption")};
    QString expected = kMissing;
    for (const QString& key : keys) {
        expected = platform::ReadProfileString(LanguageFile(), QStringLiteral("Language"), key,
                                               kMissing);
        if (expected != kMissing)
            break;
    }
    const QString first =
        platform::ReadFirstProfileString(LanguageFile(), QStringLiteral("Language"), keys)
            .value_or(kMissing);
    FUZZ_CHECK(first == expected, "first of several keys: expected '%s', got '%s'",
               qPrintable(expected), qPrintable(first));
}

// A key or value character that keeps the line one entry: no line end, no
// '=' in the key, no quotes that the reader would strip.
bool UsableInKey(char16_t c) {
    return c >= 0x21 && c != u'=' && c != 0x7f && !(c >= 0xd800 && c <= 0xdfff) && c != u'"' &&
           c != u'\'' && c != u';' && c != u'#' && c != u'[' && c != 0xfeff;
}

bool UsableInValue(char16_t c) {
    return (c >= 0x20 || c == u'\t') && c != 0x7f && !(c >= 0xd800 && c <= 0xdfff) && c != 0xfeff;
}

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

void CheckFirstEntryWins(const uint8_t* data, size_t size) {
    // data[0]: bit 1 = UTF-16 file, bit 2 = big endian, bit 3 = CRLF;
    // data[1]: key length; then key, value up to the first 0 byte, then the rest.
    if (size < 2)
        return;
    const bool utf16 = data[0] & 2;
    const bool bigEndian = data[0] & 4;
    const char* eol = (data[0] & 8) ? "\r\n" : "\n";
    size_t pos = 2;
    const size_t keyLength = data[1] % 16 + 1;
    // Characters are taken one byte each in UTF-8 files (ASCII keeps the file
    // valid UTF-8 whatever the rest is) and two bytes each in UTF-16 files.
    const auto takeChar = [&](char16_t* c) {
        if (utf16) {
            if (pos + 2 > size)
                return false;
            *c = char16_t(data[pos] | (data[pos + 1] << 8));
            pos += 2;
        } else {
            if (pos + 1 > size)
                return false;
            *c = char16_t(data[pos] & 0x7f);
            pos += 1;
        }
        return true;
    };
    QString key;
    char16_t c = 0;
    while (key.size() < qsizetype(keyLength) && takeChar(&c))
        if (UsableInKey(c))
            key += QChar(c);
    if (key.isEmpty())
        return;
    QString value;
    while (takeChar(&c) && c != 0)
        if (UsableInValue(c))
            value += QChar(c);
    // Blanks at the ends are trimmed and one pair of matching quotes is
    // removed; keep the value clear of both so it reads back unchanged.
    while (!value.isEmpty() && IsBlank(value.back()))
        value.chop(1);
    while (!value.isEmpty() && IsBlank(value.front()))
        value.remove(0, 1);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\''))
        value.prepend(u'x');

    const QString head = QStringLiteral("[Language]") + QLatin1String(eol) + key +
                         QStringLiteral("=") + value + QLatin1String(eol);
    QByteArray file;
    if (utf16) {
        file = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        for (QChar ch : head) {
            const char16_t u = ch.unicode();
            const char hi = char(u >> 8), lo = char(u & 0xff);
            file.append(bigEndian ? hi : lo);
            file.append(bigEndian ? lo : hi);
        }
        // The rest as raw code units in the file's order.
        if ((size - pos) % 2)
            --size;
        for (size_t i = pos; i + 1 < size; i += 2) {
            file.append(char(bigEndian ? data[i + 1] : data[i]));
            file.append(char(bigEndian ? data[i] : data[i + 1]));
        }
    } else {
        file = head.toUtf8();
        file.append(reinterpret_cast<const char*>(data + pos), qsizetype(size - pos));
    }
    fuzz::WriteFile(LanguageFile(), file);

    const QString got =
        platform::ReadProfileString(LanguageFile(), QStringLiteral("LANGUAGE"), key, kMissing);
    FUZZ_CHECK(got == value, "key '%s': expected '%s', got '%s'", qPrintable(key),
               qPrintable(value), qPrintable(got));
    // Behind a key that cannot be there (a file's key ends at its first
    // '='), as a missing plural form is.
    const QString behind =
        platform::ReadFirstProfileString(LanguageFile(), QStringLiteral("LANGUAGE"),
                                         {key + QStringLiteral("[one=]"), key})
            .value_or(kMissing);
    FUZZ_CHECK(behind == value, "key '%s' behind a missing one: expected '%s', got '%s'",
               qPrintable(key), qPrintable(value), qPrintable(behind));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024)
        return 0; // language files are a few kilobytes
    if (size > 0 && data[0] == 0x01)
        CheckFirstEntryWins(data + 1, size - 1);
    else
        LookUpRealKeys(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
