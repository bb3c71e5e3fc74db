#pragma once

// Draws a converting row's status cell as a bar of its own progress with the
// status and the percentage on it, so that with several files at once each
// one can be followed; every other cell is drawn as usual.

#include <QStyledItemDelegate>

class StatusProgressDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The text on the bar: the status and the percentage in the language's way.
    static QString BarText(const QString& status, int percent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
