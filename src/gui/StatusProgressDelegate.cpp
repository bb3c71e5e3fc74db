#include "gui/StatusProgressDelegate.h"

#include "gui/FileList.h"
#include "texts/Messages.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

QString StatusProgressDelegate::BarText(const QString& status, int percent) {
    return status + ' ' + Text(Msg::RowProgressPercent).arg(percent);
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
    bar.text = BarText(index.data(Qt::DisplayRole).toString(), bar.progress);
    style->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
}
