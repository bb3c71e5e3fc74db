#pragma once

// Whether a window shows everything it holds: every visible control lies
// inside its parent, and every caption has the room its text needs. The
// windows use fixed places and sizes, so a longer translation is what would
// push a caption past its control or a control past its window.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QWidget>

namespace window_fit {

inline QString Describe(const QWidget* w) {
    QString name = w->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(w->metaObject()->className());
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        name += " \"" + button->text() + "\"";
    else if (const auto* label = qobject_cast<const QLabel*>(w))
        name += " \"" + label->text() + "\"";
    return name;
}

// The width a push button needs for its caption: the text and the button's
// frame and margins. Not sizeHint(): the style's minimum width for buttons
// would fail a designed narrow button ("...") that shows its text whole.
inline int PushButtonTextWidth(const QPushButton* button) {
    const QStyle* style = button->style();
    return button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width() +
           style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
           2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
}

// The problems found in `window`, one line each; empty when it all fits.
// Only widgets shown now are checked: callers show each page in turn.
inline QStringList Problems(const QWidget* window) {
    QStringList problems;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(window))
            continue;
        const QWidget* parent = w->parentWidget();
        if (!parent->rect().contains(w->geometry()))
            problems << QString("%1 at (%2,%3 %4x%5) leaves its parent %6 (%7x%8)")
                            .arg(Describe(w))
                            .arg(w->x())
                            .arg(w->y())
                            .arg(w->width())
                            .arg(w->height())
                            .arg(Describe(parent))
                            .arg(parent->width())
                            .arg(parent->height());

        int needed = 0;
        if (const auto* push = qobject_cast<const QPushButton*>(w))
            needed = push->text().isEmpty() ? 0 : PushButtonTextWidth(push);
        else if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
            needed = w->sizeHint().width();
        else if (const auto* label = qobject_cast<const QLabel*>(w))
            needed = label->text().isEmpty() ? 0 : label->sizeHint().width();
        if (w->width() < needed)
            problems << QString("%1 is %2 wide, its text needs %3")
                            .arg(Describe(w))
                            .arg(w->width())
                            .arg(needed);

        if (const auto* tabs = qobject_cast<const QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (!tabs->rect().contains(tabs->tabRect(i)))
                    problems << QString("tab \"%1\" does not fit its tab bar (%2 wide)")
                                    .arg(tabs->tabText(i))
                                    .arg(tabs->width());
        }
        if (const auto* header = qobject_cast<const QHeaderView*>(w)) {
            if (header->orientation() == Qt::Horizontal) {
                for (int i = 0; i < header->count(); ++i) {
                    const QString title = header->model()->headerData(i, Qt::Horizontal).toString();
                    const int textWidth = header->fontMetrics().horizontalAdvance(title);
                    if (header->sectionSize(i) < textWidth)
                        problems << QString("column \"%1\" is %2 wide, its title needs %3")
                                        .arg(title)
                                        .arg(header->sectionSize(i))
                                        .arg(textWidth);
                }
            }
        }
    }
    return problems;
}

// The width a drop-down list needs for its longest item: a fresh list with
// the same items and font, so that no cached size hides a longer item.
inline int ComboBoxItemsWidth(const QComboBox* combo) {
    QComboBox probe;
    probe.setFont(combo->font());
    for (int i = 0; i < combo->count(); ++i)
        probe.addItem(combo->itemText(i));
    return probe.sizeHint().width();
}

// What Problems() leaves out for the controls placed directly on `page` (a
// page of a tab widget, or a window laid out by hand): drop-down lists too
// narrow for their longest item, and controls that overlap one another.
inline QStringList PageProblems(const QWidget* page) {
    QStringList problems;
    QList<const QWidget*> controls;
    for (const QWidget* w : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!w->isWindow() && w->isVisibleTo(page))
            controls << w;
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QWidget* control = controls[i];
        if (const auto* combo = qobject_cast<const QComboBox*>(control)) {
            const int needed = ComboBoxItemsWidth(combo);
            if (combo->width() < needed)
                problems << QString("%1 is %2 wide, its longest item needs %3")
                                .arg(Describe(combo))
                                .arg(combo->width())
                                .arg(needed);
        }
        for (qsizetype j = 0; j < i; ++j)
            if (control->geometry().intersects(controls[j]->geometry()))
                problems << QString("%1 overlaps %2").arg(Describe(control), Describe(controls[j]));
    }
    return problems;
}

} // namespace window_fit
