#pragma once

// The main window's size and the list's column widths, kept between sessions
// in the options key beside the options, under value names of their own, so
// that older stores simply have none and the window opens at its designed
// size. Read and written through Settings, like every stored value.

#include <QList>
#include <QSize>
#include <QString>

namespace platform {
struct RegKey;
}

struct WindowPlace {
    // Invalid when none is kept, or a damaged one.
    QSize size;
    // The widths of every column but the last (which takes what is left);
    // empty when none are kept, or when one is damaged.
    QList<int> columnWidths;
};

namespace WindowPlaceNames {
// DWORDs.
inline constexpr const char* Width = "MainWindowWidth";
inline constexpr const char* Height = "MainWindowHeight";
// Decimal numbers separated by commas: "170,250,110".
inline constexpr const char* ColumnWidths = "MainListColumnWidths";
} // namespace WindowPlaceNames

// The place as kept in a key read whole; nothing kept without a key.
WindowPlace WindowPlaceFromKey(platform::RegKey* key);

// The column widths as stored: "170,250,110".
QString ColumnWidthsText(const QList<int>& widths);
