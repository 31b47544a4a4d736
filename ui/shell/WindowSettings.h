#pragma once

#include <QRect>
#include <QSettings>
#include <QString>
#include <memory>

class QTableView;
class QWidget;

namespace vendra::app {
class TDM;
}

namespace vendra::ui {

// The per-user settings of the program (the registry key "Software\<base name>" on Windows).
std::unique_ptr<QSettings> programSettings(const app::TDM& dm);

// A grid's column layout (order, widths, visibility) and row height, in a group of its own.
// The columns are stored with the fields they show (FieldNameRole): a layout stored before
// the grid gained or lost a column finds its columns again by field, keeps their order, widths
// and visibility, and shows a new column with its own width after the column it follows in
// the grid's design. A layout without fields (an older version's) is restored by position.
void saveGrid(QSettings& settings, const QString& group, const QTableView* grid);
void restoreGrid(QSettings& settings, const QString& group, QTableView* grid);

// A window's position, size and state, as the value "Placement" of the group.
void saveWindowPlacement(QSettings& settings, const QString& group, const QWidget* window);
// The restored placement is kept inside the screen's available area; false when there was
// none to restore. `fitted`, when given, tells whether the window had to be made smaller (a
// placement saved on a larger screen).
bool restoreWindowPlacement(QSettings& settings, const QString& group, QWidget* window,
                            bool* fitted = nullptr);
// The first placement of a window designed at `designed` pixels: grown to most of a large
// screen but never beyond the `available` area together with its frame (`frame` is what the
// frame adds to the window's size); centred. Its top left is the frame's.
QRect firstPlacement(QSize designed, const QRect& available, QSize frame);
// What the window's frame adds to its size; before the window is first shown, a title bar's
// worth of room.
QSize frameAllowance(const QWidget* window);
// Moves (and if need be shrinks) a window that is not maximised into its screen's available
// area, frame included.
void keepOnScreen(QWidget* window);

} // namespace vendra::ui
