#pragma once

// Whether a window shows everything it holds: every visible control lies
// inside its parent, every caption has the room its text needs, across and
// down, and is drawn in the desktop's font rather than a fixed smaller one.
// The windows are laid out by Qt layouts, so what this catches is a control
// held to a designed size that a longer translation or a larger font has
// outgrown, or a font fixed in pixels that would not follow the desktop's.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusFrame>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <functional>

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

// The room a control's caption needs, across and down; empty for a control
// without one. A word-wrapped label may be narrower than its text in one
// line, as long as it is tall enough for the lines it wraps into.
inline QSize TextRoom(const QWidget* w) {
    if (const auto* push = qobject_cast<const QPushButton*>(w)) {
        if (push->text().isEmpty())
            return {};
        const int frame = push->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, push);
        return {PushButtonTextWidth(push), push->fontMetrics().height() + 2 * frame};
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        return w->sizeHint();
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty())
            return {};
        if (label->wordWrap())
            return {1, label->heightForWidth(label->width())};
        return label->sizeHint();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
        // Across, PageProblems() asks for the longest item.
        const int frame =
            combo->style()->pixelMetric(QStyle::PM_ComboBoxFrameWidth, nullptr, combo);
        return {1, combo->fontMetrics().height() + 2 * frame};
    }
    return {};
}

// The focus ring is drawn around the focused control, reaching past it (and
// past a control at its parent's edge) by design; it is no control.
inline bool IsFocusRing(const QWidget* w) {
    return qobject_cast<const QFocusFrame*>(w) != nullptr;
}

// The problems found in `window`, one line each; empty when it all fits.
// Only widgets shown now are checked: callers show each page in turn.
inline QStringList Problems(const QWidget* window) {
    QStringList problems;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(window) || IsFocusRing(w))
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

        const QSize needed = TextRoom(w);
        if (w->width() < needed.width())
            problems << QString("%1 is %2 wide, its text needs %3")
                            .arg(Describe(w))
                            .arg(w->width())
                            .arg(needed.width());
        if (w->height() < needed.height())
            problems << QString("%1 is %2 high, its text needs %3")
                            .arg(Describe(w))
                            .arg(w->height())
                            .arg(needed.height());
        if (!needed.isEmpty() || qobject_cast<const QTabBar*>(w) ||
            qobject_cast<const QHeaderView*>(w)) {
            const int own = QFontInfo(w->font()).pixelSize();
            const int desktop = QFontInfo(QApplication::font(w)).pixelSize();
            if (own < desktop)
                problems << QString("%1 is drawn %2 px high, the desktop's font is %3 px")
                                .arg(Describe(w))
                                .arg(own)
                                .arg(desktop);
        }

        if (const auto* tabs = qobject_cast<const QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->rect().contains(tabs->tabRect(i)))
                    problems << QString("tab \"%1\" does not fit its tab bar (%2 wide)")
                                    .arg(tabs->tabText(i))
                                    .arg(tabs->width());
                if (tabs->tabRect(i).height() < tabs->fontMetrics().height())
                    problems << QString("tab \"%1\" is %2 high, its text needs %3")
                                    .arg(tabs->tabText(i))
                                    .arg(tabs->tabRect(i).height())
                                    .arg(tabs->fontMetrics().height());
            }
        }
        if (const auto* header = qobject_cast<const QHeaderView*>(w)) {
            if (header->orientation() == Qt::Horizontal) {
                for (int i = 0; i < header->count(); ++i) {
                    if (header->isSectionHidden(i))
                        continue; // hidden from the header's menu: nothing shown to fit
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
        if (!w->isWindow() && w->isVisibleTo(page) && !IsFocusRing(w))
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

// Problems() of the window and PageProblems() of the page, for each page
// of `tabs` shown in turn; each line names its page. The page shown before
// is shown again afterwards.
inline QStringList ProblemsOnEveryPage(QTabWidget* tabs) {
    QStringList problems;
    const int shown = tabs->currentIndex();
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        QCoreApplication::processEvents();
        for (const QString& problem : Problems(tabs->window()) + PageProblems(tabs->widget(page)))
            problems << tabs->tabText(page).trimmed() + ": " + problem;
    }
    tabs->setCurrentIndex(shown);
    return problems;
}

// The problems of `window` while it is shown, by `check` (Problems() when
// none is given); the window is hidden again afterwards.
inline QStringList ShownProblems(QWidget* window, const std::function<QStringList()>& check = {}) {
    window->show();
    QCoreApplication::processEvents();
    const QStringList problems = check ? check() : Problems(window);
    window->hide();
    return problems;
}

} // namespace window_fit
