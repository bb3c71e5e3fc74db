/*
 * Converts texts and numbers to and from little-endian registry bytes, and orders names without
 * regard to letter case. TextFromData undoes TextToData for a text without an embedded null, and
 * DwordFromData undoes DwordToData for every number. The functions share no state and report no
 * failure: malformed data is read as far as it goes.
 */
#include "platform/RegistryValues.h"

#include <QStringView>

#include <algorithm>

namespace platform {

bool NameLess::operator()(const QString& a, const QString& b) const {
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80) {
            // Beyond ASCII a character may fold onto an ASCII one (the Kelvin
            // sign onto "k"): Qt decides from here on. The unit before is
            // ASCII, so no surrogate pair is cut.
            return QStringView(a).mid(i).compare(QStringView(b).mid(i), Qt::CaseInsensitive) < 0;
        }
        if (x >= u'A' && x <= u'Z')
            x += u'a' - u'A';
        if (y >= u'A' && y <= u'Z')
            y += u'a' - u'A';
        if (x != y)
            return x < y;
    }
    // When one name begins the other, the shorter sorts first: "Run" precedes "RUNAS" because 3 <
    // 5. Equal lengths give false both ways, which makes "Run" and "RUN" the same name.
    return a.size() < b.size();
}

QByteArray TextToData(const QString& text) {
    QByteArray bytes((text.size() + 1) * 2, '\0'); // the null terminator included
    char* out = bytes.data();
    for (QChar c : text) {
        *out++ = char(c.unicode() & 0xff);
        *out++ = char(c.unicode() >> 8);
    }
    return bytes;
}

QString TextFromData(const QByteArray& data) {
    QString text;
    // Read as unsigned, since a negative char from 0x80 up would set the high bits of the combined
    // unit.
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
        const char16_t unit = char16_t(p[i] | (p[i + 1] << 8));
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

QByteArray DwordToData(quint32 number) {
    QByteArray data(4, '\0');
    for (int i = 0; i < 4; ++i)
        data[i] = char((number >> (8 * i)) & 0xff);
    return data;
}

quint32 DwordFromData(const QByteArray& data) {
    quint32 number = 0;
    for (qsizetype i = 0; i < data.size() && i < 4; ++i)
        number |= quint32(uchar(data[i])) << (8 * i);
    return number;
}

QString TrimKeyPath(const QString& keyPath) {
    qsizetype begin = 0;
    qsizetype end = keyPath.size();
    while (begin < end && keyPath[begin] == u'\\')
        ++begin;
    // Stopping at begin lets a path of backslashes alone end up empty.
    while (end > begin && keyPath[end - 1] == u'\\')
        --end;
    return keyPath.mid(begin, end - begin);
}

} // namespace platform
