#pragma once

// The main window's size and the list's column widths, kept between sessions
// in the user's store beside the options, under value names of their own so
// that older stores simply have none and the window opens at its designed size.

#include <QList>
#include <QSize>

namespace WindowPlace {

// Value names in the options key.
inline constexpr const char* WidthName = "MainWindowWidth";
inline constexpr const char* HeightName = "MainWindowHeight";
// The widths of every column but the last (which takes what is left),
// as decimal numbers separated by commas: "170,250,110".
inline constexpr const char* ColumnWidthsName = "MainListColumnWidths";

// The stored size, or an invalid size when none (or a damaged one) is stored.
QSize StoredSize();
// The stored widths; empty when none, or when one is damaged.
QList<int> StoredColumnWidths(int count);

// Best effort: a store that cannot be written keeps the old values.
void Store(const QSize& size, const QList<int>& columnWidths);

} // namespace WindowPlace
