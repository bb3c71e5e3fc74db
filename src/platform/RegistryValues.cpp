#include "platform/RegistryValues.h"

namespace platform {

QByteArray TextToData(const QString& text) {
    QByteArray bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    bytes.append(2, '\0');
    return bytes;
}

QString TextFromData(const QByteArray& data) {
    QString text;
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
    while (end > begin && keyPath[end - 1] == u'\\')
        --end;
    return keyPath.mid(begin, end - begin);
}

} // namespace platform
