#pragma once

// A boost's status carries the change the decode check measured: "Completed!
// (+7.5 dB)". Tests about where outputs go and what records say compare the
// status without that figure; the figures themselves are checked against the
// decoded audio where levels are tested.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

inline QString WithoutFigure(QString line) {
    static const QRegularExpression figure(
        QStringLiteral("^([^\\t(]*!) \\([+\\x{2212}]\\d+[.,]\\d dB\\)"));
    return line.replace(figure, QStringLiteral("\\1"));
}

inline QStringList WithoutFigures(QStringList lines) {
    for (QString& line : lines)
        line = WithoutFigure(line);
    return lines;
}
