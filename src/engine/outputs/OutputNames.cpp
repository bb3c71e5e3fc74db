/*
 * Turns a name template into a file name in two stages: OutputName fills in the placeholders, then
 * NameWithinLimit cuts the text before the extension to the byte limit. Neither checks the
 * template, which IsUsableNameTemplate does on its own.
 */
#include "engine/outputs/OutputNames.h"

#include <QFile>
#include <QRegularExpression>

QString DateInName(const QDate& date) {
    return date.toString(Qt::ISODate);
}

QString OutputName(const QString& nameTemplate, const QString& fileName, const QString& extension) {
    static const QRegularExpression placeholder(QStringLiteral("%(FILENAME|DATE)%"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QString date = DateInName(QDate::currentDate());
    QString result;
    qsizetype last = 0;
    auto it = placeholder.globalMatch(nameTemplate);
    while (it.hasNext()) {
        const auto match = it.next();
        result += nameTemplate.mid(last, match.capturedStart() - last);
        result += match.captured(1).compare("FILENAME", Qt::CaseInsensitive) == 0 ? fileName : date;
        last = match.capturedEnd();
    }
    result += nameTemplate.mid(last);
    return NameWithinLimit(result, '.' + extension);
}

QString NameWithinLimit(const QString& base, const QString& tail) {
    // What one name may take on Linux file systems (NAME_MAX).
    constexpr qsizetype kMostNameBytes = 255;
    QString kept = base;
    // The limit counts encoded bytes, not QString units, so the size is taken anew after each cut.
    // With an empty base the loop ends and the tail is returned whatever its length.
    while (!kept.isEmpty() && QFile::encodeName(kept + tail).size() > kMostNameBytes) {
        // A character outside the basic plane is two UTF-16 units: never split.
        const bool pair = kept.size() >= 2 && kept.back().isLowSurrogate() &&
                          kept.at(kept.size() - 2).isHighSurrogate();
        kept.chop(pair ? 2 : 1);
    }
    return kept + tail;
}

bool IsUsableNameTemplate(const QString& nameTemplate) {
    // Trimming serves these tests alone: " .. " is refused, while the template itself keeps its
    // blanks.
    const QString name = nameTemplate.trimmed();
    return !name.isEmpty() && !nameTemplate.contains('/') && name != QLatin1String(".") &&
           name != QLatin1String("..");
}
