#include "ui/shell/WindowSettings.h"

#include "app/DataModule.h"

#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QTableView>

namespace vendra::ui {

std::unique_ptr<QSettings> programSettings(const app::TDM& dm) {
    const QString name = dm.program().programBaseName;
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
        const bool sortShown = header->isSortIndicatorShown();
        const int sortSection = header->sortIndicatorSection();
        const Qt::SortOrder sortOrder = header->sortIndicatorOrder();
        header->restoreState(columns);
        // Sort markers are the list's own state, not part of the stored layout.
        header->setSortIndicatorShown(sortShown);
        header->setSortIndicator(sortSection, sortOrder);
    }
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

bool restoreWindowPlacement(QSettings& settings, const QString& group, QWidget* window) {
    settings.beginGroup(group);
    const QByteArray geometry = settings.value("Placement").toByteArray();
    settings.endGroup();
    if (geometry.isEmpty() || !window->restoreGeometry(geometry))
        return false;
    keepOnScreen(window);
    return true;
}

QRect firstPlacement(QSize designed, const QRect& available, QSize frame) {
    const QSize size =
        designed.expandedTo(available.size() * 0.85).boundedTo(available.size() - frame);
    const QSize outer = size + frame;
    const QPoint at(available.x() + (available.width() - outer.width()) / 2,
                    available.y() + (available.height() - outer.height()) / 2);
    return {at, size};
}

QSize frameAllowance(const QWidget* window) {
    if (window->isVisible())
        return window->frameGeometry().size() - window->geometry().size();
    return {0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window)};
}

void keepOnScreen(QWidget* window) {
    if (window->isMaximized() || window->isFullScreen() || !window->screen())
        return;
    const QRect available = window->screen()->availableGeometry();
    const QSize frameExtra = frameAllowance(window);
    const QSize fits = (available.size() - frameExtra).boundedTo(window->size());
    if (fits != window->size())
        window->resize(fits.expandedTo(window->minimumSize()));
    QRect placed(window->pos(), window->size() + frameExtra);
    QPoint shift;
    if (placed.right() > available.right())
        shift.rx() = available.right() - placed.right();
    if (placed.bottom() > available.bottom())
        shift.ry() = available.bottom() - placed.bottom();
    placed.translate(shift);
    if (placed.left() < available.left())
        shift.rx() += available.left() - placed.left();
    if (placed.top() < available.top())
        shift.ry() += available.top() - placed.top();
    if (!shift.isNull())
        window->move(window->pos() + shift);
}

} // namespace vendra::ui
