#include "gui/StatusProgressDelegate.h"

#include "engine/run/RowStatus.h"
#include "gui/FileList.h"
#include "texts/Messages.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

#include <algorithm>

QString StatusProgressDelegate::BarText(const QString& status, int percent) {
    return status + ' ' + Text(Msg::RowProgressPercent).arg(percent);
}

int StatusProgressDelegate::TextRoom(int cellWidth, const QWidget* widget) {
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The item's text margin on each side (as the common style keeps it),
    // and the bar's one-pixel inset.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return cellWidth - 2 - 2 * margin;
}

int StatusProgressDelegate::WidestStatusCell(const QWidget* widget) {
    const QFontMetrics metrics = widget->fontMetrics();
    int widest = metrics.horizontalAdvance(Text(Msg::StatusNotAudio));
    for (const RowStatus& status :
         {RowStatus::ready(), RowStatus::analysing(), RowStatus::converting(),
          RowStatus::completed(), RowStatus::stopped(),
          RowStatus::failed(RowStatus::Failure::CannotConvert), RowStatus::notStarted(),
          RowStatus::skipped()})
        widest = std::max(widest, metrics.horizontalAdvance(status.shortText()));
    for (const RowStatus& atWork : {RowStatus::analysing(), RowStatus::converting()})
        widest = std::max(widest, metrics.horizontalAdvance(BarText(atWork.shortText(), 100)));
    // TextRoom() taken back off: what the cell needs around its text.
    return widest + (100 - TextRoom(100, widget));
}

void StatusProgressDelegate::initStyleOption(QStyleOptionViewItem* option,
                                             const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // One line, its end cut: a status word keeps its start, and a wrapped
    // second line would be cut off by the row's height.
    option->features &= ~QStyleOptionViewItem::WrapText;
    option->textElideMode = Qt::ElideRight;
}

void StatusProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const QVariant progress = index.data(FileListModel::ProgressRole);
    if (!progress.isValid() || progress.toInt() < 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The row's selection stays visible around the bar.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    QStyleOptionProgressBar bar;
    bar.rect = option.rect.adjusted(1, 1, -1, -1);
    bar.state = option.state | QStyle::State_Horizontal;
    bar.direction = option.direction;
    bar.fontMetrics = option.fontMetrics;
    bar.palette = option.palette;
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = progress.toInt();
    bar.textVisible = true;
    bar.textAlignment = Qt::AlignCenter;
    // The style draws the bar's text as it is, wrapped where it has no room:
    // it gets a text that fits.
    bar.text = option.fontMetrics.elidedText(
        BarText(index.data(Qt::DisplayRole).toString(), bar.progress), Qt::ElideRight,
        TextRoom(option.rect.width(), widget));
    style->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
}
