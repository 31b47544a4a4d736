/*
 * Keeps the main window's layout in the program settings between runs. A single table of named
 * read and write functions drives both restoreLayout and saveLayout, so an entry added there is
 * stored and restored under the same key. The two FormStor methods do the same for the columns and
 * row heights of the product grids, in groups of their own. Each method opens its own settings
 * object and lets it go at the end, which also writes out what was changed.
 */
#include "MainWindow.h"

#include "WindowSettings.h"

#include <QAction>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <functional>
#include <vector>

namespace vendra::ui {

namespace {

// Sets a panel's width (or height) inside its splitter, giving the difference to the
// splitter's other part.
void setExtent(QSplitter* splitter, QWidget* part, int extent) {
    QList<int> sizes = splitter->sizes();
    const int index = splitter->indexOf(part);
    // Works for a splitter of exactly two parts. With sizes 200 and 600, an extent of 300 for the
    // first gives 300 and 500; an extent of 900 is held to the total and gives 800 and 0.
    const int other = 1 - index;
    const int total = sizes[0] + sizes[1];
    if (total > 0) {
        sizes[index] = std::min(extent, total);
        sizes[other] = total - sizes[index];
    } else {
        // Both sizes are 0, so there is no total to share out.
        sizes[index] = extent;
    }
    splitter->setSizes(sizes);
}

int extent(QSplitter* splitter, QWidget* part) {
    // value() gives 0 when the part is not in the splitter.
    return splitter->sizes().value(splitter->indexOf(part));
}

// The stored properties, in the order in which they are restored.
struct StoredProperty {
    const char* name;
    std::function<QVariant(TMain&)> read;
    std::function<void(TMain&, const QVariant&)> write;
};

std::vector<StoredProperty> storedProperties() {
    // Pointers to members let the table be built without a window; the lambdas copy them because
    // they outlive this call.
    auto width = [](const char* name, QSplitter* TMain::*splitter, QWidget* TMain::*part) {
        return StoredProperty{
            name, [=](TMain& w) { return QVariant(extent(w.*splitter, w.*part)); },
            [=](TMain& w, const QVariant& v) { setExtent(w.*splitter, w.*part, v.toInt()); }};
    };
    auto checked = [](const char* name, QAction* TMain::*item) {
        return StoredProperty{name, [=](TMain& w) { return QVariant((w.*item)->isChecked()); },
                              [=](TMain& w, const QVariant& v) {
                                  // A hidden discount switch stays off: nothing in the catalogue
                                  // has a discount.
                                  if ((w.*item)->isVisible())
                                      (w.*item)->setChecked(v.toBool());
                              }};
    };
    // isHidden() tells whether the widget itself was hidden. isVisible() would also be false while
    // the window is not on screen, and saving then would store every panel as hidden.
    auto visible = [](const char* name, auto member) {
        return StoredProperty{
            name, [=](TMain& w) { return QVariant(!(w.*member)->isHidden()); },
            [=](TMain& w, const QVariant& v) { (w.*member)->setVisible(v.toBool()); }};
    };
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

} // namespace

void TMain::restoreLayout() {
    const auto stored = programSettings(dm_);
    QSettings& settings = *stored;
    // Opens the group "TMain" itself, so it has to come before beginGroup; inside it the key would
    // be looked for in TMain/TMain.
    restoreWindowPlacement(settings, "TMain", this);
    settings.beginGroup("TMain");
    const QByteArray state = settings.value("State").toByteArray();
    // The state goes first: it also covers the toolbars, and the visibility stored for them
    // separately is to have the last word.
    if (!state.isEmpty())
        restoreState(state);
    for (const StoredProperty& property : storedProperties()) {
        // A key that was never stored gives an invalid value, and the property keeps what the
        // design gave it.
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
    settings.setValue("State", saveState());
    for (const StoredProperty& property : storedProperties())
        settings.setValue(property.name, property.read(*this));
    settings.endGroup();
}

void TMain::FormStorRestorePlacement() {
    const auto stored = programSettings(dm_);
    QSettings& settings = *stored;
    // With unreadable settings the grids stay as they are.
    if (settings.status() != QSettings::NoError)
        return;
    restoreGrid(settings, "TMaingrProduct", grProduct);
    restoreGrid(settings, "TMaingrProduct_Cards", grProduct_Cards);
}

void TMain::FormStorSavePlacement() {
    const auto stored = programSettings(dm_);
    QSettings& settings = *stored;
    saveGrid(settings, "TMaingrProduct", grProduct);
    saveGrid(settings, "TMaingrProduct_Cards", grProduct_Cards);
}

} // namespace vendra::ui
