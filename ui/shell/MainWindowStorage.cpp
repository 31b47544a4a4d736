/*
 * Carries the main window's layout to and from the program settings: its placement, toolbar state,
 * pane sizes, check marks and grids. storedProperties() is a table of named read and write
 * functions that saveLayout() and restoreLayout() both walk, so an entry added there is saved and
 * restored alike. The grids go separately, through the FormStor pair and storedGrids(). A hidden
 * panel's size travels in a dynamic property, noted by an event filter that restoreLayout()
 * installs. All of this needs the panels, actions and grids to be built first.
 */
#include "ui/shell/MainWindow.h"

#include "ui/shell/WindowSettings.h"

#include <QAction>
#include <QEvent>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <functional>
#include <vector>

namespace vendra::ui {

namespace {

// A hidden panel has no size in its splitter: the size it had when it was last visible is
// kept on the panel under this name, and stored in its place.
const char* const VisibleExtent = "vendraVisibleExtent";

int along(const QSplitter* splitter, QSize size) {
    return splitter->orientation() == Qt::Horizontal ? size.width() : size.height();
}

// Notes a panel's size when the user hides it.
class VisibleExtentMemory : public QObject {
public:
    using QObject::QObject;

protected:
    // HideToParent reaches a widget that is itself hidden, not one whose window closes, and the
    // widget still has its last size then. While the window is not on screen the noted extent is
    // left alone, so hiding a panel during a restore before the window shows keeps the stored
    // size. Returning false lets the event go on to the panel.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* part = qobject_cast<QWidget*>(watched);
        auto* splitter = part ? qobject_cast<QSplitter*>(part->parentWidget()) : nullptr;
        if (event->type() == QEvent::HideToParent && splitter && part->window()->isVisible())
            part->setProperty(VisibleExtent, along(splitter, part->size()));
        return false;
    }
};

// Sets a panel's width (or height) inside its splitter, giving the difference to the
// splitter's other part.
void setExtent(QSplitter* splitter, QWidget* part, int extent) {
    if (extent <= 0)
        return; // stored by an earlier version for a hidden panel: the design size stays
    // Noted even for a visible panel, so that one hidden later in the restore is saved again with
    // this size.
    part->setProperty(VisibleExtent, extent);
    QList<int> sizes = splitter->sizes();
    const int index = splitter->indexOf(part);
    // Holds just for a splitter of exactly two parts, of which `part` is one.
    const int other = 1 - index;
    const int total = sizes[0] + sizes[1];
    if (total > 0) {
        // With sizes {700, 200}, index 1 and extent 300, the total 900 gives {600, 300}; an extent
        // of 1000 is cut to 900, leaving the other part 0.
        sizes[index] = std::min(extent, total);
        sizes[other] = total - sizes[index];
    } else {
        sizes[index] = extent;
    }
    splitter->setSizes(sizes);
}

// isHidden() is true for a panel hidden itself, not for one whose window is closed, so saving
// works either way. A hidden panel with no noted size gives 0, which setExtent() ignores on the
// next restore.
int extent(QSplitter* splitter, QWidget* part) {
    if (part->isHidden())
        return part->property(VisibleExtent).toInt();
    return splitter->sizes().value(splitter->indexOf(part));
}

} // namespace

// The name is the settings key, so renaming it drops the value users have stored. The functions
// take the window as an argument and keep no pointer to it.
struct TMain::StoredProperty {
    const char* name;
    std::function<QVariant(TMain&)> read;
    std::function<void(TMain&, const QVariant&)> write;
};

std::vector<TMain::StoredProperty> TMain::storedProperties() {
    auto width = [](const char* name, QSplitter* TMain::*splitter, QWidget* TMain::*part) {
        return StoredProperty{
            name, [=](TMain& w) { return QVariant(extent(w.*splitter, w.*part)); },
            [=](TMain& w, const QVariant& v) { setExtent(w.*splitter, w.*part, v.toInt()); }};
    };
    // setChecked() emits toggled when the state changes, so slots connected to the action run
    // during the restore.
    auto checked = [](const char* name, QAction* TMain::*item) {
        return StoredProperty{name, [=](TMain& w) { return QVariant((w.*item)->isChecked()); },
                              [=](TMain& w, const QVariant& v) {
                                  // A hidden discount switch stays off: nothing in the catalogue
                                  // has a discount.
                                  if ((w.*item)->isVisible())
                                      (w.*item)->setChecked(v.toBool());
                              }};
    };
    // The member's type is left open because a pointer to a QToolBar* member does not convert to a
    // pointer to a QWidget* member.
    auto visible = [](const char* name, auto member) {
        return StoredProperty{
            name, [=](TMain& w) { return QVariant(!(w.*member)->isHidden()); },
            [=](TMain& w, const QVariant& v) { (w.*member)->setVisible(v.toBool()); }};
    };
    // Writes run in this order. The check marks N47 and N48 come before the panels' visibility,
    // and N61 and N62 before the toolbars', so the stored visibility is set after whatever a
    // changed check mark triggers directly.
    return {width("pnlTree_Width", &TMain::Splitter1, &TMain::pnlTree),
            checked("N47_Checked", &TMain::N47),
            checked("N48_Checked", &TMain::N48),
            visible("pnlTree_Visible", &TMain::pnlTree),
            visible("Panel5_Visible", &TMain::Panel5),
            checked("N61_Checked", &TMain::N61),
            checked("N62_Checked", &TMain::N62),
            visible("Toolbar974_Visible", &TMain::Toolbar974),
            visible("Toolbar975_Visible", &TMain::Toolbar975),
            checked("miShowDiscount_Checked", &TMain::miShowDiscount),
            width("Panel4_Width", &TMain::Splitter3, &TMain::Panel4),
            width("Panel5_Height", &TMain::Splitter4, &TMain::Panel5),
            width("Panel9_Width", &TMain::Splitter2, &TMain::Panel9)};
}

void TMain::restoreLayout() {
    auto* memory = new VisibleExtentMemory(this);
    for (QWidget* panel : {pnlTree, Panel4, Panel5, Panel9})
        panel->installEventFilter(memory);
    const auto stored = programSettings(dm_);
    QSettings& settings = *stored;
    placementRestored_ = restoreWindowPlacement(settings, "TMain", this, &placementFitted_);
    settings.beginGroup("TMain");
    const QByteArray state = settings.value("State").toByteArray();
    if (!state.isEmpty())
        restoreState(state);
    // Runs after restoreState(), which also shows and hides toolbars, so the separately stored
    // visibility wins. A key not stored yet leaves the design's value.
    for (const StoredProperty& property : storedProperties()) {
        const QVariant value = settings.value(property.name);
        if (value.isValid())
            property.write(*this, value);
    }
    settings.endGroup();
}

void TMain::saveLayout() {
    const auto stored = programSettings(dm_);
    QSettings& settings = *stored;
    saveWindowPlacement(settings, "TMain", this);
    settings.beginGroup("TMain");
    // saveState() identifies toolbars by objectName, so renaming one loses its saved place.
    settings.setValue("State", saveState());
    for (const StoredProperty& property : storedProperties())
        settings.setValue(property.name, property.read(*this));
    settings.endGroup();
}

void TMain::FormStorRestorePlacement() {
    const auto stored = programSettings(dm_);
    QSettings& settings = *stored;
    // Settings that can't be read leave the grids as they were built.
    if (settings.status() != QSettings::NoError)
        return;
    for (const auto& [group, grid] : storedGrids())
        restoreGrid(settings, group, grid);
}

void TMain::FormStorSavePlacement() {
    const auto stored = programSettings(dm_);
    QSettings& settings = *stored;
    for (const auto& [group, grid] : storedGrids())
        saveGrid(settings, group, grid);
}

std::vector<std::pair<QString, QTableView*>> TMain::storedGrids() const {
    // The window's class name followed by the grid's name.
    std::vector<std::pair<QString, QTableView*>> grids;
    // The objectName is part of the key: grProduct is stored under "TMaingrProduct".
    for (QTableView* grid : {grProduct, grProduct_Cards, DBGridEh1, grAnalogs})
        grids.emplace_back(QStringLiteral("TMain") + grid->objectName(), grid);
    return grids;
}

} // namespace vendra::ui
