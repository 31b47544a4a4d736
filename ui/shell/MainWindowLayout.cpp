#include "ui/grid/GridHabits.h"
#include "ui/shell/DesignScale.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/StatusPanel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vendra::ui {

namespace {

const QColor MoneyGreen(0xC0, 0xDC, 0xC0);

template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A panel whose content fills it; more parts go beside it, or below it when `stacked`.
QWidget* panel(const char* name, QWidget* content = nullptr, bool stacked = false) {
    auto* w = named(new QWidget, name);
    QBoxLayout* layout =
        stacked ? static_cast<QBoxLayout*>(new QVBoxLayout(w)) : new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content)
        layout->addWidget(content);
    return w;
}

QSplitter* splitter(const char* name, Qt::Orientation orientation,
                    std::initializer_list<QWidget*> parts) {
    auto* s = named(new QSplitter(orientation), name);
    for (QWidget* part : parts)
        s->addWidget(part);
    for (int i = 0; i < s->count(); ++i)
        s->setCollapsible(i, false);
    return s;
}

QTableView* grid(const char* name) {
    auto* g = named(new QTableView, name);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the next pane; the arrows walk the cells.
    g->setTabKeyNavigation(false);
    g->horizontalHeader()->setSectionsMovable(true);
    g->horizontalHeader()->setHighlightSections(false);
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    return g;
}

// A box of the tool rows: it asks for its designed width but gives way down to a few
// characters when the window is narrower, so the tool rows never hold the window wide.
class ToolBox : public QLineEdit {
public:
    explicit ToolBox(int width) : width_(width) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        resize(width_, sizeHint().height());
    }
    QSize sizeHint() const override { return {width_, QLineEdit::sizeHint().height()}; }
    QSize minimumSizeHint() const override {
        return {std::min(width_, fontMetrics().averageCharWidth() * 8),
                QLineEdit::minimumSizeHint().height()};
    }

private:
    int width_;
};

// A read-only box in the tooltip colour.
QLineEdit* infoBox(const char* name, int width, bool readOnly) {
    auto* box = named(new ToolBox(width), name);
    box->setReadOnly(readOnly);
    // A box only to read takes the focus from a click (to select and copy), never from Tab
    // or at the window's start: the keys belong to the lists.
    if (readOnly)
        box->setFocusPolicy(Qt::ClickFocus);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
    box->setPalette(palette);
    return box;
}

QToolBar* toolbar(const char* name, const QString& title) {
    auto* bar = named(new QToolBar(title), name);
    bar->setFloatable(false);
    return bar;
}

// A narrow column beside a lower grid holding a flat go-to button.
QWidget* buttonColumn(const char* name, QToolButton*& button, const char* buttonName,
                      const QString& hint) {
    auto* column = named(new QWidget, name);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(1, 1, 1, 1);
    button = named(new QToolButton, buttonName);
    button->setAutoRaise(true);
    button->setArrowType(Qt::LeftArrow);
    button->setToolTip(hint);
    layout->addWidget(button);
    layout->addStretch();
    return column;
}

} // namespace

void TMain::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    N44 = named(bar->addMenu(QString::fromUtf8("&Настройки")), "N44");
    N44->menuAction()->setObjectName("N44");
    N20 = named(N44->addAction(QString::fromUtf8("Справочники")), "N20");
    N46 = named(N44->addMenu(QString::fromUtf8("&Интерфейс")), "N46");
    N46->menuAction()->setObjectName("N46");
    auto check = [](QAction* item) {
        item->setCheckable(true);
        item->setChecked(true);
        return item;
    };
    N47 = check(named(N46->addAction(QString::fromUtf8("&Дерево")), "N47"));
    N47->setShortcut(QKeySequence(Qt::Key_F2));
    N48 = check(named(N46->addAction(QString::fromUtf8("&Панель")), "N48"));
    N61 = check(named(N46->addAction(QString::fromUtf8("&Наименование")), "N61"));
    N62 = check(named(N46->addAction(QString::fromUtf8("&Описание")), "N62"));
    miShowDiscount =
        check(named(N44->addAction(QString::fromUtf8("Учитывать &скидки")), "miShowDiscount"));
    miShowDiscount->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    N17 = named(N44->addSeparator(), "N17");
    miShowActions =
        named(N44->addAction(QString::fromUtf8("Показать окно спец&предложений")), "miShowActions");
    miShowActions->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    N24 = named(N44->addSeparator(), "N24");
    miInstallDiscount = named(N44->addAction(QString::fromUtf8("Подключить спец.предложение...")),
                              "miInstallDiscount");
    miUpdate =
        named(N44->addAction(QString::fromUtf8("Проверить наличие обновлений...")), "miUpdate");
    miFind = named(new QAction(QString::fromUtf8("Поиск по всей базе"), this), "miFind");
    miFind->setShortcut(QKeySequence::Find);
    miFind->setShortcutContext(Qt::WindowShortcut);
    addAction(miFind);
    miHelp = named(bar->addAction(QString::fromUtf8("Помощь")), "miHelp");
    N3 = named(bar->addAction(QString::fromUtf8("&О программе")), "N3");
}

void TMain::buildToolbars() {
    Toolbar974 = toolbar("Toolbar974", QString::fromUtf8("Наименование"));
    RxDBComboEdit1 = infoBox("RxDBComboEdit1", 300, true);
    Toolbar974->addWidget(RxDBComboEdit1);
    Toolbar975 = toolbar("Toolbar975", QString::fromUtf8("Описание"));
    RxDBComboEdit2 = infoBox("RxDBComboEdit2", 860, true);
    Toolbar975->addWidget(RxDBComboEdit2);
    addToolBar(Qt::TopToolBarArea, Toolbar974);
    addToolBar(Qt::TopToolBarArea, Toolbar975);
    addToolBarBreak(Qt::TopToolBarArea);

    Toolbar972 = toolbar("Toolbar972", QString::fromUtf8("Основные кнопки"));
    ToolbarButton973 = named(new QToolButton, "ToolbarButton973");
    ToolbarButton973->setToolTip(QString::fromUtf8("Справочники"));
    ToolbarButton973->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    ToolbarButton973->setAutoRaise(true);
    Toolbar972->addWidget(ToolbarButton973);

    ToolWindow971 = toolbar("ToolWindow971", QString::fromUtf8("Поиск по всей базе"));
    RxLabel5 = named(new QLabel(QString::fromUtf8("Поиск по всей базе")), "RxLabel5");
    RxLabel5->setContentsMargins(4, 0, 4, 0);
    edSearch = infoBox("edSearch", 181, false);
    ToolWindow971->addWidget(RxLabel5);
    ToolWindow971->addWidget(edSearch);

    Toolbar971 = toolbar("Toolbar971", QString::fromUtf8("Основные кнопки"));
    RxLabel1 = named(new QLabel(QString::fromUtf8("Курс:")), "RxLabel1");
    RxLabel1->setContentsMargins(4, 0, 4, 0);
    DBEdit1 = named(new QLineEdit, "DBEdit1");
    DBEdit1->setFixedWidth(62);
    DBEdit1->setReadOnly(true);
    DBEdit1->setFocusPolicy(Qt::ClickFocus);
    QFont bold = DBEdit1->font();
    bold.setBold(true);
    DBEdit1->setFont(bold);
    QPalette palette = DBEdit1->palette();
    palette.setColor(QPalette::Base, MoneyGreen);
    DBEdit1->setPalette(palette);
    Toolbar971->addWidget(RxLabel1);
    Toolbar971->addWidget(DBEdit1);
    for (QToolBar* bar : {Toolbar972, ToolWindow971, Toolbar971})
        addToolBar(Qt::TopToolBarArea, bar);
}

void TMain::buildCentre() {
    DBTree1 = named(new QTreeView, "DBTree1");
    DBTree1->setHeaderHidden(true);
    DBTree1->setIndentation(19);
    DBTree1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A long group name shows whole, the tree scrolling sideways, instead of cut with "…".
    DBTree1->header()->setStretchLastSection(false);
    DBTree1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    pnlTree = panel("pnlTree", DBTree1, true); // tools for the tree go above it
    pnlTree->setMinimumWidth(50);

    grProduct = grid("grProduct");
    Panel2 = panel("Panel2", grProduct);
    Panel6 = panel("Panel6", Panel2);
    // The type-ahead edit floats over the grid's corner; the search sizes it to the first
    // column, so only its initial width is the design's.
    edSearchgrProduct = infoBox("edSearchgrProduct", 90, false);
    edSearchgrProduct->setParent(grProduct);
    edSearchgrProduct->setMinimumWidth(0);
    edSearchgrProduct->setMaximumWidth(QWIDGETSIZE_MAX);
    edSearchgrProduct->setGeometry(1, 1, 90, edSearchgrProduct->sizeHint().height());
    edSearchgrProduct->hide();

    grProduct_Cards = grid("grProduct_Cards");
    Panel4 = panel("Panel4", grProduct_Cards);
    Panel4->setMinimumWidth(20);
    Splitter3 = splitter("Splitter3", Qt::Horizontal, {Panel6, Panel4});
    Splitter3->setStretchFactor(0, 1);
    Panel1 = panel("Panel1", Splitter3);

    DBGridEh1 = grid("DBGridEh1");
    Panel12 = panel("Panel12", DBGridEh1);
    Panel12->layout()->addWidget(buttonColumn("Panel13", btGotoAnalog, "btGotoAnalog",
                                              QString::fromUtf8("Перейти к аналогу...")));
    Panel7 = panel("Panel7", Panel12);
    grAnalogs = grid("grAnalogs");
    Panel10 = panel("Panel10", grAnalogs);
    Panel10->layout()->addWidget(buttonColumn("Panel11", btGotoPart, "btGotoPart",
                                              QString::fromUtf8("Перейти к комплектации...")));
    Panel9 = panel("Panel9", Panel10);
    Splitter2 = splitter("Splitter2", Qt::Horizontal, {Panel7, Panel9});
    Splitter2->setStretchFactor(0, 1);
    tsAnalog = panel("tsAnalog", Splitter2);
    Page2 = named(new QTabWidget, "Page2");
    Page2->addTab(tsAnalog, QString::fromUtf8("Аналоги и комплектация"));
    Panel8 = panel("Panel8", Page2);
    Panel5 = panel("Panel5", Panel8);

    Splitter4 = splitter("Splitter4", Qt::Vertical, {Panel1, Panel5});
    Splitter4->setStretchFactor(0, 1);
    Panel3 = panel("Panel3", Splitter4);

    Splitter1 = splitter("Splitter1", Qt::Horizontal, {pnlTree, Panel3});
    Splitter1->setStretchFactor(1, 1);
    setCentralWidget(Splitter1);

    // Design sizes of a 918 × 731 window, on the window's font.
    const auto s = [this](int designPixels) { return scaled(designPixels, font()); };
    Splitter1->setSizes({s(TreeDesignWidth), s(918 - TreeDesignWidth)});
    Splitter3->setSizes({s(918 - TreeDesignWidth - 185), s(185)});
    Splitter4->setSizes({s(731 - 228), s(228)});
    Splitter2->setSizes({s(918 - TreeDesignWidth - 349), s(349)});

    // Tab visits the panes in reading order: the tree, the product list, the stock by store,
    // the analogs and their go-to button, the kit parts and theirs.
    QWidget* const tabOrder[] = {DBTree1,      grProduct, grProduct_Cards, DBGridEh1,
                                 btGotoAnalog, grAnalogs, btGotoPart};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    Timer1 = named(new QTimer(this), "Timer1");
    Timer1->setInterval(300);
    Timer1->setSingleShot(true);
    Timer2 = named(new QTimer(this), "Timer2");
    Timer2->setInterval(700);
    Timer2->setSingleShot(true);
}

void TMain::shareLowerPanes() {
    QList<int> sizes = Splitter2->sizes();
    const int total = sizes[0] + sizes[1];
    // A pane needs its grid's code, name and prices, and its button column.
    auto needs = [](QWidget* pane, QTableView* grid, bool narrowest) {
        return leadingWidth(*grid, 4, narrowest) + pane->width() - grid->width();
    };
    const int analogs = needs(Panel7, DBGridEh1, true);
    const int parts = needs(Panel9, grAnalogs, true);
    const int spare = total - analogs - parts;
    int kitParts = sizes[1];
    if (total <= 0) {
        return;
    } else if (spare < 0) {
        kitParts = parts * total / (analogs + parts);
    } else {
        // Both names share the spare width until the kit parts' one has its own width; the
        // analogs' takes the rest.
        kitParts = std::min(parts + spare / 2, needs(Panel9, grAnalogs, false));
    }
    if (kitParts == sizes[1])
        return;
    Splitter2->setSizes({total - kitParts, kitParts});
}

void TMain::keepLowerPanesShared() {
    sharingLowerPanes_ = true;
    shareLowerPanes();
    // Once the user moves the divider, the panes keep the widths the user gave them.
    connect(Splitter2, &QSplitter::splitterMoved, this, [this] { sharingLowerPanes_ = false; });
}

void TMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Once the panes have their new sizes.
    if (sharingLowerPanes_)
        QTimer::singleShot(0, this, [this] {
            if (sharingLowerPanes_)
                shareLowerPanes();
        });
}

void TMain::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar1");
    bar->setSizeGripEnabled(true);
    bar->setCursor(Qt::PointingHandCursor);
    QFont bold = bar->font();
    bold.setBold(true);
    bar->setFont(bold);
    // The design's 20 pixels, or a line of the bold font with its panel's frame.
    bar->setFixedHeight(std::max(20, QFontMetrics(bold).height() + 6));
    const QString updatesHint = QString::fromUtf8("Открыть страницу обновлений");
    const struct {
        int width;
        QString hint;
    } design[] = {{200, {}},
                  {180, updatesHint},
                  {180, updatesHint},
                  {130, QString::fromUtf8("Перейти на сайт")},
                  {50, {}}};
    for (int i = 0; i < 5; ++i) {
        auto* p = new StatusPanel;
        p->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        p->setAlignment(Qt::AlignCenter);
        p->setFont(bold);
        p->setDesignWidth(design[i].width);
        // The dates and the site show whole; the customer number's panel cuts a long line of
        // an import's progress; the version gives way down to the version alone.
        p->setKeepsTextWhole(i != 0);
        p->setToolTip(design[i].hint);
        p->setFrameShape(QFrame::StyledPanel);
        p->setFrameShadow(QFrame::Sunken);
        StatusBar1Panels[i] = p;
        bar->addWidget(p, i == 4 ? 1 : 0);
    }
    QPalette blue = StatusBar1Panels[3]->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    StatusBar1Panels[3]->setPalette(blue);
    StatusBar1Panels[4]->setText(QString::fromUtf8("Версия"));
    StatusBar1Count = named(new QLabel, "StatusBar1Count");
    StatusBar1Count->setFont(bold);
    StatusBar1Count->setContentsMargins(4, 0, 4, 0);
    bar->addPermanentWidget(StatusBar1Count);
}

} // namespace vendra::ui
