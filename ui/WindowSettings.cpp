/*
 * Stores the look of grids and windows in the user's settings, each under a group named by the
 * caller. A save and its restore share group and keys, and a missing key leaves the widget as it
 * is. Each helper closes the group it opens; called inside an open group, it works in a subgroup
 * of that one.
 */
#include "WindowSettings.h"

#include "app/DataModule.h"

#include <QHeaderView>
#include <QTableView>

namespace vendra::ui {

std::unique_ptr<QSettings> programSettings(const app::TDM& dm) {
    const QString name = dm.program().programBaseName;
    // The base name is passed as the organization, with no application name.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, name);
}

void saveGrid(QSettings& settings, const QString& group, const QTableView* grid) {
    settings.beginGroup(group);
    settings.setValue("Columns", grid->horizontalHeader()->saveState());
    settings.setValue("RowHeight", grid->verticalHeader()->defaultSectionSize());
    settings.endGroup();
}

void restoreGrid(QSettings& settings, const QString& group, QTableView* grid) {
    settings.beginGroup(group);
    const QByteArray columns = settings.value("Columns").toByteArray();
    if (!columns.isEmpty()) {
        QHeaderView* header = grid->horizontalHeader();
        // restoreState() overwrites the sort marker too, so it has to be read beforehand.
        const bool sortShown = header->isSortIndicatorShown();
        const int sortSection = header->sortIndicatorSection();
        const Qt::SortOrder sortOrder = header->sortIndicatorOrder();
        header->restoreState(columns);
        // Sort markers are the list's own state, not part of the stored layout.
        header->setSortIndicatorShown(sortShown);
        header->setSortIndicator(sortSection, sortOrder);
    }
    // 0 stands for a missing or unreadable height, which leaves the grid's own.
    const int rowHeight = settings.value("RowHeight", 0).toInt();
    if (rowHeight > 0)
        grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    settings.endGroup();
}

void saveWindowPlacement(QSettings& settings, const QString& group, const QWidget* window) {
    settings.beginGroup(group);
    settings.setValue("Placement", window->saveGeometry());
    settings.endGroup();
}

void restoreWindowPlacement(QSettings& settings, const QString& group, QWidget* window) {
    settings.beginGroup(group);
    const QByteArray geometry = settings.value("Placement").toByteArray();
    if (!geometry.isEmpty())
        window->restoreGeometry(geometry);
    settings.endGroup();
}

} // namespace vendra::ui
