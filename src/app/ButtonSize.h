#pragma once

// A button at least as large as the design draws it, and as large as its
// caption needs in the current language and font. An explicit minimum
// would otherwise let a layout squeeze the button below its caption.

#include <QPushButton>
#include <QSize>

inline void FitButtonToText(QPushButton* button, QSize designed) {
    button->setMinimumSize(designed.expandedTo(button->sizeHint()));
}
