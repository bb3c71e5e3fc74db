#include "engine/outputs/OutputNames.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

QString OutputName(const QString& nameTemplate, const QString& fileName, const QString& extension) {
    static const QRegularExpression placeholder(QStringLiteral("%(FILENAME|DATE)%"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QString date =
        QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).replace('/', '-');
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
    return result + '.' + extension;
}

bool IsUsableNameTemplate(const QString& nameTemplate) {
    const QString name = nameTemplate.trimmed();
    return !name.isEmpty() && !nameTemplate.contains('/') && name != QLatin1String(".") &&
           name != QLatin1String("..");
}
