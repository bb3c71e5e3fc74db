#pragma once

// Draws a row's status cell: a word in one line, cut with "…" when the column
// is too narrow, never wrapped; and while the file is at work, a bar of its
// own progress with the word and the percentage on it, so that with several
// files at once each one can be followed. Every other cell is drawn as usual.

#include <QStyledItemDelegate>

class StatusProgressDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The text on the bar: the status and the percentage in the language's way.
    static QString BarText(const QString& status, int percent);
    // The width a cell of `cellWidth` leaves its text, on the bar or without
    // it: the bar's frame and the style's text margins taken off.
    static int TextRoom(int cellWidth, const QWidget* widget);
    // The cell width the widest status of the language selected now needs
    // in `widget`'s font, on the bar at 100 % too.
    static int WidestStatusCell(const QWidget* widget);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
