#pragma once

#include "ui/shell/MainWindow.h"
#include "ui/shell/StatusPanel.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <stdexcept>
#include <string>

// The main window's parts by role, for what looks at the window from outside (the tests, the
// benchmarks). Each is found by the objectName of the window's design, which this table maps
// to its role; the window's own code and the catalogue behaviour reach them directly
// (CatalogueWidgets), the dialogs through their interfaces.
namespace vendra::ui::parts {

// The part of the main window with this objectName. The window builds all its parts before
// any dialog opens over it, so that a dialog's part of the same name comes after them.
template <class Part> Part* find(const TMain& window, const char* name) {
    if (Part* part = window.findChild<Part*>(QLatin1String(name)))
        return part;
    throw std::logic_error(std::string("the main window has no part ") + name);
}

#define VENDRA_MAIN_WINDOW_PART(role, Type, name)                                                  \
    inline Type* role(const TMain& window) {                                                       \
        return find<Type>(window, name);                                                           \
    }

// The menu "Настройки" and its items.
VENDRA_MAIN_WINDOW_PART(settingsMenu, QMenu, "N44")
VENDRA_MAIN_WINDOW_PART(referenceCommand, QAction, "N20")
VENDRA_MAIN_WINDOW_PART(viewMenu, QMenu, "N46")
VENDRA_MAIN_WINDOW_PART(treeToggle, QAction, "N47")
VENDRA_MAIN_WINDOW_PART(lowerPanesToggle, QAction, "N48")
VENDRA_MAIN_WINDOW_PART(nameBarToggle, QAction, "N61")
VENDRA_MAIN_WINDOW_PART(descriptionBarToggle, QAction, "N62")
VENDRA_MAIN_WINDOW_PART(discountSwitch, QAction, "miShowDiscount")
VENDRA_MAIN_WINDOW_PART(offersSeparator, QAction, "N17")
VENDRA_MAIN_WINDOW_PART(offersCommand, QAction, "miShowActions")
VENDRA_MAIN_WINDOW_PART(packagesSeparator, QAction, "N24")
VENDRA_MAIN_WINDOW_PART(discountPackageCommand, QAction, "miInstallDiscount")
VENDRA_MAIN_WINDOW_PART(updateCommand, QAction, "miUpdate")
VENDRA_MAIN_WINDOW_PART(helpCommand, QAction, "miHelp")
VENDRA_MAIN_WINDOW_PART(aboutCommand, QAction, "N3")
VENDRA_MAIN_WINDOW_PART(findCommand, QAction, "miFind")

// The tool rows.
VENDRA_MAIN_WINDOW_PART(nameBar, QToolBar, "Toolbar974")
VENDRA_MAIN_WINDOW_PART(productNameBox, QLineEdit, "RxDBComboEdit1")
VENDRA_MAIN_WINDOW_PART(descriptionBar, QToolBar, "Toolbar975")
VENDRA_MAIN_WINDOW_PART(productDescriptionBox, QLineEdit, "RxDBComboEdit2")
VENDRA_MAIN_WINDOW_PART(buttonBar, QToolBar, "Toolbar972")
VENDRA_MAIN_WINDOW_PART(referenceButton, QToolButton, "ToolbarButton973")
VENDRA_MAIN_WINDOW_PART(searchBar, QToolBar, "ToolWindow971")
VENDRA_MAIN_WINDOW_PART(searchLabel, QLabel, "RxLabel5")
VENDRA_MAIN_WINDOW_PART(searchBox, QLineEdit, "edSearch")
VENDRA_MAIN_WINDOW_PART(rateBar, QToolBar, "Toolbar971")
VENDRA_MAIN_WINDOW_PART(rateLabel, QLabel, "RxLabel1")
VENDRA_MAIN_WINDOW_PART(rateBox, QLineEdit, "DBEdit1")

// The centre: the group tree beside the product list and the stock by store, over the lower
// panes (the analogs beside the kit parts).
VENDRA_MAIN_WINDOW_PART(treeSplitter, QSplitter, "Splitter1")
VENDRA_MAIN_WINDOW_PART(treePanel, QWidget, "pnlTree")
VENDRA_MAIN_WINDOW_PART(groupTree, QTreeView, "DBTree1")
VENDRA_MAIN_WINDOW_PART(lowerPanesSplitter, QSplitter, "Splitter4")
VENDRA_MAIN_WINDOW_PART(upperPanes, QWidget, "Panel1")
VENDRA_MAIN_WINDOW_PART(stockSplitter, QSplitter, "Splitter3")
VENDRA_MAIN_WINDOW_PART(productGrid, QTableView, "grProduct")
VENDRA_MAIN_WINDOW_PART(typeAheadBox, QLineEdit, "edSearchgrProduct")
VENDRA_MAIN_WINDOW_PART(stockPanel, QWidget, "Panel4")
VENDRA_MAIN_WINDOW_PART(stockGrid, QTableView, "grProduct_Cards")
VENDRA_MAIN_WINDOW_PART(lowerPanes, QWidget, "Panel5")
VENDRA_MAIN_WINDOW_PART(detailPages, QTabWidget, "Page2")
VENDRA_MAIN_WINDOW_PART(analogsPage, QWidget, "tsAnalog")
VENDRA_MAIN_WINDOW_PART(analogsSplitter, QSplitter, "Splitter2")
VENDRA_MAIN_WINDOW_PART(analogsPanel, QWidget, "Panel7")
VENDRA_MAIN_WINDOW_PART(analogGrid, QTableView, "DBGridEh1")
VENDRA_MAIN_WINDOW_PART(goToAnalogButton, QToolButton, "btGotoAnalog")
VENDRA_MAIN_WINDOW_PART(kitPartsPanel, QWidget, "Panel9")
VENDRA_MAIN_WINDOW_PART(kitPartGrid, QTableView, "grAnalogs")
VENDRA_MAIN_WINDOW_PART(goToPartButton, QToolButton, "btGotoPart")

// The status bar: the product count, the note of a missing rate.
VENDRA_MAIN_WINDOW_PART(productCount, QLabel, "StatusBar1Count")
VENDRA_MAIN_WINDOW_PART(rateMissingNote, QLabel, "lbRateMissing")

// The one-shot timers: the detail panes' (300 ms) and the type-ahead's (700 ms).
VENDRA_MAIN_WINDOW_PART(detailsTimer, QTimer, "Timer1")
VENDRA_MAIN_WINDOW_PART(typeAheadTimer, QTimer, "Timer2")

#undef VENDRA_MAIN_WINDOW_PART

// The status bar's panels, numbered from 0: the customer number (and an import's progress),
// the price date, the stock date, the supplier's site, the version.
inline StatusPanel* statusPanel(const TMain& window, int index) {
    return find<StatusPanel>(window, ("StatusBar1Panel" + std::to_string(index)).c_str());
}

} // namespace vendra::ui::parts
