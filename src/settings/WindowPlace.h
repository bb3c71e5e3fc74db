#pragma once

// The main window's size and the list's column widths, kept between sessions
// in the options key beside the options, under value names of their own, so
// that older stores simply have none and the window opens at its designed
// size. Read and written through Settings, like every stored value.

#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace platform {
struct RegKey;
}

struct WindowPlace {
    // Invalid when none is kept, or a damaged one.
    QSize size;
    // The widths of every column but the last (which takes what is left);
    // empty when none are kept, or when one is damaged.
    QList<int> columnWidths;
    // The columns the user hid from the header's menu, by index; nothing
    // when none is kept (older stores, a damaged value): the window's own
    // choice then.
    std::optional<QList<int>> hiddenColumns;
};

namespace WindowPlaceNames {
// DWORDs.
inline constexpr const char* Width = "MainWindowWidth";
inline constexpr const char* Height = "MainWindowHeight";
// Decimal numbers separated by commas: "170,250,110".
inline constexpr const char* ColumnWidths = "MainListColumnWidths";
// Column indexes separated by commas, "1,4"; empty for none hidden.
inline constexpr const char* HiddenColumns = "MainListHiddenColumns";
} // namespace WindowPlaceNames

// The place as kept in a key read whole; nothing kept without a key.
WindowPlace WindowPlaceFromKey(platform::RegKey* key);

// Numbers as stored: the column widths "170,250,110", the hidden columns "1,4".
QString ColumnWidthsText(const QList<int>& widths);
