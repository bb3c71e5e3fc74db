/*
 * Turns registry export text into a RegHive and back. ParseRegFile decodes the bytes, lets each
 * header line select a key, and passes each value line through parseQuoted for the name and
 * parseData for the type and bytes. FormatRegFile walks the hive in stored order, and formatData
 * picks for each value a form that parseData can read, falling back to plain hex bytes where a
 * friendlier form would lose something. Key and value names are matched without regard to letter
 * case, and a repeated name keeps its first place.
 */
#include "platform/RegFileFormat.h"

#include <QStringDecoder>
#include <QStringList>
#include <QStringView>

#include <map>
#include <vector>

namespace platform {
namespace {

bool hasControlCharacter(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// ---- reading ---------------------------------------------------------------

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool parseHexNumber(QStringView text, int maxDigits, quint32* out) {
    // The limit on digits, at most 8 for the callers here, keeps the shifts below within 32 bits.
    // An empty text is refused, and *out is written only on success.
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    quint32 value = 0;
    for (QChar c : text) {
        const int d = hexDigit(c);
        if (d < 0)
            return false;
        // Each digit moves the earlier ones up by four bits: "1f" gives 1, then 1 * 16 + 15 = 31.
        value = (value << 4) | quint32(d);
    }
    *out = value;
    return true;
}

// "aa,bb,cc" (blanks allowed around bytes; empty means no data).
bool parseHexBytes(QStringView text, QByteArray* out) {
    out->clear();
    text = text.trimmed();
    if (text.isEmpty())
        return true;
    // An empty part, as in "61,,62" or after a trailing comma, fails in parseHexNumber. On failure
    // *out keeps the bytes read before the bad part.
    for (QStringView part : text.split(u',')) {
        quint32 byte = 0;
        if (!parseHexNumber(part.trimmed(), 2, &byte))
            return false;
        out->append(char(byte));
    }
    return true;
}

// A quoted text: `text` starts at the opening quote. Only \\ and \" are
// escapes; any other backslash is kept as written, as regedit does, so a
// hand-typed path survives. Returns the position after the closing quote.
qsizetype parseQuoted(QStringView text, QString* out) {
    if (text.isEmpty() || text.front() != u'"')
        return -1;
    out->clear();
    // Most texts hold no backslash: taken whole, not one character at a time.
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] == u'"') {
            *out = text.mid(1, i - 1).toString();
            return i + 1;
        }
        if (text[i] == u'\\')
            break;
    }
    // Starts again from the first character, now undoing escapes: for "a\"b" with its outer quotes
    // the text is a"b and the result is 6. A text with no closing quote runs through both loops
    // and gives -1.
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"')
            return i + 1;
        if (c == u'\\' && i + 1 < text.size() && (text[i + 1] == u'\\' || text[i + 1] == u'"')) {
            out->append(text[i + 1]);
            ++i;
            continue;
        }
        out->append(c);
    }
    return -1;
}

bool parseData(QStringView data, StoredValue* value) {
    if (data.startsWith(u'"')) {
        QString text;
        const qsizetype end = parseQuoted(data, &text);
        // Only blanks may follow the closing quote; anything else makes the line malformed.
        if (end < 0 || !data.mid(end).trimmed().isEmpty())
            return false;
        value->type = quint32(ValueType::String);
        value->data = TextToData(text);
        return true;
    }
    if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        quint32 number = 0;
        if (!parseHexNumber(data.mid(6).trimmed(), 8, &number))
            return false;
        value->type = quint32(ValueType::Dword);
        value->data = DwordToData(number);
        return true;
    }
    if (data.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive)) {
        value->type = quint32(ValueType::Binary);
        return parseHexBytes(data.mid(4), &value->data);
    }
    if (data.startsWith(QLatin1String("hex("), Qt::CaseInsensitive)) {
        // The type in the parentheses is hexadecimal: in "hex(b):61" the closing mark is at 5, so
        // one digit is read, type 11, and the bytes start at 7.
        const qsizetype close = data.indexOf(QLatin1String("):"));
        quint32 type = 0;
        if (close < 0 || !parseHexNumber(data.mid(4, close - 4), 8, &type))
            return false;
        value->type = type;
        return parseHexBytes(data.mid(close + 2), &value->data);
    }
    return false;
}

QStringList splitLines(const QString& text) {
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return lines;
}

// ---- writing ---------------------------------------------------------------

QString escapeQuoted(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (QChar c : text) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        out += c;
    }
    out += u'"';
    return out;
}

// The text of REG_SZ data when the quoted form gives back the same bytes.
bool quotableText(const QByteArray& data, QString* text) {
    // The data must be whole 16-bit units ending in a null one. Four bytes are one character and
    // the terminator, so the decoded text must have 4 / 2 - 1 = 1 character.
    if (data.size() < 2 || data.size() % 2 != 0 || !data.endsWith(QByteArray(2, '\0')))
        return false;
    *text = TextFromData(data);
    // A null before the terminating one would be lost.
    if (text->size() != data.size() / 2 - 1)
        return false;
    // A line break between the quotes would end the line when read back, so such data is written
    // as hex. A tab neither ends a line nor is trimmed inside quotes, so it may stay.
    for (QChar c : *text)
        if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7f)
            return false;
    // A lone surrogate would not survive UTF-8.
    return QString::fromUtf8(text->toUtf8()) == *text;
}

QString hexBytes(const QByteArray& data) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    QString out;
    out.reserve(data.size() * 3);
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (i)
            out += u',';
        // Where char is signed, bytes from 0x80 up are negative and would index before the digit
        // table without this cast.
        const uchar byte = uchar(data[i]);
        out += QChar(kDigits[byte >> 4]);
        out += QChar(kDigits[byte & 0xf]);
    }
    return out;
}

QString formatData(const StoredValue& value) {
    if (value.type == quint32(ValueType::String)) {
        QString text;
        if (quotableText(value.data, &text))
            return escapeQuoted(text);
    }
    // Padded to eight digits, so 255 becomes dword:000000ff. Data of this type with any other
    // length falls through to the last form, which keeps every byte.
    if (value.type == quint32(ValueType::Dword) && value.data.size() == 4)
        return QStringLiteral("dword:%1").arg(DwordFromData(value.data), 8, 16, QLatin1Char('0'));
    if (value.type == quint32(ValueType::Binary))
        return QStringLiteral("hex:") + hexBytes(value.data);
    // Carries the type number along with the bytes, so types without a form of their own, and text
    // that cannot be quoted, keep both. Empty data leaves nothing after the colon, which
    // parseHexBytes accepts.
    return QStringLiteral("hex(%1):").arg(value.type, 0, 16) + hexBytes(value.data);
}

} // namespace

RegEntry* RegKey::findEntry(const QString& name) {
    for (RegEntry& entry : entries)
        if (entry.name.compare(name, Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

void RegKey::setValue(const QString& name, const StoredValue& value) {
    // An existing entry keeps its place and the spelling of its name; only the value changes.
    if (RegEntry* entry = findEntry(name))
        entry->value = value;
    else
        entries.append(RegEntry{name, value});
}

RegKey* RegHive::findKey(const QString& path) {
    for (RegKey& key : keys)
        if (key.path.compare(path, Qt::CaseInsensitive) == 0)
            return &key;
    return nullptr;
}

RegKey& RegHive::addKey(const QString& path) {
    if (RegKey* key = findKey(path))
        return *key;
    // Appending may move the keys, so a reference or pointer from an earlier addKey or findKey
    // must not be used after this.
    keys.append(RegKey{path, {}});
    return keys.back();
}

bool IsUsableKeyPath(const QString& path) {
    // The path stands unescaped between brackets on one line, so a line break would split the
    // header. Two backslashes in a row would leave an empty name between them.
    return !path.isEmpty() && path.isValidUtf16() && !hasControlCharacter(path) &&
           !path.contains(QLatin1String("\\\\"));
}

bool IsUsableValueName(const QString& name) {
    // The empty name is allowed: it is the one written as "@".
    return name.isValidUtf16() && !hasControlCharacter(name);
}

bool ParseRegFile(const QByteArray& bytes, RegHive* hive) {
    // The hive is emptied first and filled line by line, so after a false result it may hold the
    // keys read before the bad line. No bytes at all count as a valid, empty hive.
    hive->keys.clear();
    if (bytes.isEmpty())
        return true;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return false;
    // A byte order mark is not a blank, so trimmed() would leave it in front of the header line
    // and the comparison would fail.
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    const QStringList lines = splitLines(text);
    if (lines.isEmpty() || lines.front().trimmed() != QLatin1String("REGEDIT4"))
        return false;

    // Where each key and each value already is, so that a file of many values
    // is read in n log n rather than searching every earlier line for each one.
    std::map<QString, qsizetype, NameLess> keyAt;
    // Grows in step with hive->keys, so one index serves both. Positions are stored rather than
    // pointers because appending can move the elements.
    std::vector<std::map<QString, qsizetype, NameLess>> entryAt; // one per key
    qsizetype current = -1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']'))
                return false;
            const QString path = TrimKeyPath(line.mid(1, line.size() - 2));
            if (!IsUsableKeyPath(path))
                return false;
            // A key given twice is one key, in the place of its first header.
            const auto [at, added] = keyAt.emplace(path, hive->keys.size());
            if (added) {
                hive->keys.append(RegKey{path, {}});
                entryAt.emplace_back();
            }
            current = at->second;
            continue;
        }
        // A value line before the first header belongs to no key and makes the file malformed.
        if (current < 0)
            return false;
        QString name;
        qsizetype afterName = 0;
        if (line.startsWith(u'@')) {
            afterName = 1;
        } else {
            afterName = parseQuoted(line, &name);
            if (afterName < 0)
                return false;
        }
        QStringView rest = QStringView(line).mid(afterName).trimmed();
        if (!rest.startsWith(u'='))
            return false;
        QString data = rest.mid(1).trimmed().toString();
        // regedit wraps long hex data with a trailing backslash.
        if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
            // Taking the next line here also moves the outer loop past it: "hex:61,\" followed by
            // "62" becomes "hex:61,62". A backslash on the very last line stays and is then
            // refused as a hex digit.
            while (data.endsWith(u'\\') && i + 1 < lines.size()) {
                data.chop(1);
                data += lines[++i].trimmed();
            }
        }
        StoredValue value;
        if (!parseData(data, &value))
            return false;
        // A later line wins, as on import; the value keeps its first place and
        // the name its first spelling.
        QVector<RegEntry>& entries = hive->keys[current].entries;
        // The map takes its own copy of the name, which leaves the original free to be moved into
        // the entry. If the name was already there, at->second is the place of the earlier entry.
        const auto [at, added] = entryAt[size_t(current)].emplace(name, entries.size());
        if (added)
            entries.append(RegEntry{std::move(name), std::move(value)});
        else
            entries[at->second].value = std::move(value);
    }
    return true;
}

QByteArray FormatRegFile(const RegHive& hive) {
    QString out = QStringLiteral("REGEDIT4\n");
    for (const RegKey& key : hive.keys) {
        // Paths go out as they are, so they must already satisfy IsUsableKeyPath, and value names
        // IsUsableValueName, for the text to be read back.
        out += QStringLiteral("\n[") + key.path + QStringLiteral("]\n");
        for (const RegEntry& entry : key.entries) {
            out += entry.name.isEmpty() ? QStringLiteral("@") : escapeQuoted(entry.name);
            out += u'=';
            out += formatData(entry.value);
            out += u'\n';
        }
    }
    return out.toUtf8();
}

} // namespace platform
