#pragma once

// A button at least as large as the design draws it, and as large as its
// caption needs in the current language and font. An explicit minimum
// would otherwise let a layout squeeze the button below its caption.

#include <QPushButton>
#include <QSize>
#include <QStyle>

inline void FitButtonToText(QPushButton* button, QSize designed) {
    button->setMinimumSize(designed.expandedTo(button->sizeHint()));
}

// The least size that shows the caption whole: its text, the button's
// margins and frame, without the style's least width for any captioned
// button, which would widen a button drawn narrow ("...").
inline QSize TextButtonSize(const QPushButton* button) {
    const QStyle* style = button->style();
    const int width = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width() +
                      style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                      2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    return {width, button->sizeHint().height()};
}
