/*
 * Shows the products flagged as offers in a grid and, on closing, leads the main product list to
 * the current one. The constructor builds the controls before it opens the query, because opening
 * reads the radio group and writes to the header labels. When the program shows the window, the
 * stored state is restored and the window shrinks to a tiny square, which the following activation
 * unfolds to full size. Closing through done() stores the state first and then decides, with the
 * help of chosen_, whether the main list moves.
 */
#include "ui/catalogue/ShowActionsWindow.h"

#include "common/SourceText.h"
#include "db/ProductColumns.h"
#include "db/ProductQuery.h"
#include "ui/grid/GridExportCommand.h"
#include "ui/grid/ProductGridColumns.h"
#include "ui/request/RequestCommands.h"
#include "ui/shell/Colours.h"
#include "ui/shell/DesignScale.h"
#include "ui/shell/WindowSettings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

namespace vendra::ui {

namespace {

// The group and value name are shared by ShowAtStartup, restoreState and saveState; all three have
// to agree on them and on the texts "True" and "False".
const QString SettingsGroup = QStringLiteral("TfShowActions");
const QString RestartValue = QStringLiteral("cbShowActionsRestart_Checked");
constexpr int UnfoldMilliseconds = 120; // for the height, and again for the width
// The pause between two steps: 120 ms with pauses of 10 ms gives about a dozen steps in each
// direction.
constexpr int UnfoldFrameMilliseconds = 10;

// The short name also works inside colouredLabel, where the parameter called text hides the
// function.
constexpr auto u = text;

// The label has no parent yet; it gets one when its layout joins the dialog's. The colour sits in
// the WindowText role, the same role pFIBDataSet1BeforeOpen later sets on lbColor.
QLabel* colouredLabel(const char* text, const QColor& colour, const char* name) {
    auto* label = new QLabel(u(text));
    label->setObjectName(name);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

// The dataset is built from the parameter dm because it is declared before dm_, and members are
// initialised in the order of their declaration. The added columns and the handler that calculates
// fields have to be in place before openList.
TfShowActions::TfShowActions(app::TDM& dm, QTableView* productGrid, QWidget* parent)
    : QDialog(parent), qryListActions("qryListActions", dm.database(), this), dm_(dm),
      productGrid_(productGrid) {
    setObjectName("fShowActions");
    setWindowTitle(u("Спецпредложения"));
    // The left joins keep an offer in the list even when it has no matching unit or group.
    qryListActions.setSelectSql(QStringLiteral("select p.*, u.name as UnitName, g.discount\n"
                                               "from products p left join units u on "
                                               "u.id_unit=p.id_unit\n"
                                               "left join groups g on p.id_group=g.id_group\n"
                                               "where p.flag_action=:FLAG_ACTION\n"
                                               "order by ") +
                                db::productOrderTerm(QStringLiteral("name")));
    qryListActions.setFieldOrder({"ID_PRODUCT", "NAME", "SHORTCODE", "FULLNAME", "DESCRIPTION",
                                  "ID_GROUP", "ID_UNIT", "UNITNAME", "PRICE_RETAIL", "WARNING",
                                  "FLAG_ACTION", "ID_ANALOG", "DISCOUNT", "PRICE_RETAIL_GRN",
                                  "PRICE_RETAIL_EURO"});
    db::addProductColumns(qryListActions, {"PRICE_RETAIL_GRN", "PRICE_RETAIL_EURO"});
    // The data module's own product calculation serves this list too, so a change to it also
    // changes what is shown here.
    qryListActions.setCalcFieldsHandler([this](db::Dataset& d) { dm_.qryProductsCalcFields(d); });
    buildControls();
    openList(); // FormCreate
    // A row the user moves to on screen is an offer chosen; the list's own opening is not.
    connect(&qryListActions, &db::Dataset::afterScroll, this, [this] {
        if (isVisible())
            chosen_ = true;
    });
}

TfShowActions::~TfShowActions() = default;

// Makes the controls without parents and collects them in nested layouts; putting the outer layout
// on the dialog hands them all to it. The grid's model reads qryListActions, so the dataset has to
// outlive it.
void TfShowActions::buildControls() {
    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    RxLabel2 = colouredLabel("На все нижеперечисленные позиции, которые отмечены в прайс-листе",
                             Navy, "RxLabel2");
    lbColor = colouredLabel("красным", Qt::red, "lbColor");
    QFont bold = lbColor->font();
    bold.setBold(true);
    lbColor->setFont(bold);
    lbColor->setAlignment(Qt::AlignCenter);
    lbColor->setMinimumWidth(56);
    RxLabel4 = colouredLabel("цветом", Navy, "RxLabel4");
    RxLabel1 = colouredLabel(", скидки не действуют!", Navy, "RxLabel1");
    // The line is written for an 8-point face; it has to fit across the window.
    for (QLabel* label : {RxLabel2, lbColor, RxLabel4, RxLabel1}) {
        QFont font = label->font();
        font.setPointSize(8);
        label->setFont(font);
        // The words of the line keep a blank between them; the comma follows its word.
        if (label != RxLabel2 && label != RxLabel1)
            header->addSpacing(QFontMetrics(font).horizontalAdvance(QLatin1Char(' ')));
        header->addWidget(label);
    }
    header->addStretch();

    grShowActions = new QTableView;
    grShowActions->setObjectName("grShowActions");
    std::vector<GridColumn> columns{{"NAME", u("Полный код"), 109},
                                    {"SHORTCODE", u("Ориг.код"), 72},
                                    GridColumn("FULLNAME", u("Наименование"), 137).stretching(60),
                                    {"DESCRIPTION", u("Описание"), 161},
                                    {"UNITNAME", u("Ед. изм."), 45},
                                    {"PRICE_RETAIL_GRN", u("Цена"), 64, false, true},
                                    {"PRICE_RETAIL_EURO", u("Цена, евро"), 70, false, true}};
    // The looks are applied before the columns are moved into the model; after the move the vector
    // must not be read.
    giveProductLooks(columns);
    model_ = new DatasetTableModel(qryListActions, std::move(columns), this);
    model_->setLeadingFields({"NAME", "FULLNAME", "PRICE_RETAIL_GRN", "PRICE_RETAIL_EURO"});
    model_->attach(*grShowActions);
    QPalette palette = grShowActions->palette();
    palette.setColor(QPalette::Base, QColor(240, 251, 255));
    // The chosen row stays marked while another control has the focus.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    grShowActions->setPalette(palette);
    grShowActions->setWordWrap(false);
    // The row height follows the font: a font 13 pixels high gives rows of 19.
    grShowActions->verticalHeader()->setDefaultSectionSize(grShowActions->fontMetrics().height() +
                                                           6);
    // The flag is set before accept(), since accept() runs done() and FormClose reads the flag
    // there. A double click on the row that is already current need not scroll the list, so
    // afterScroll alone would not be enough.
    connect(grShowActions, &QAbstractItemView::doubleClicked, this, [this] {
        chosen_ = true;
        accept();
    });
    Excel1 = addExportCommand(grShowActions, "Excel1", dm_);
    addRequestCommand(grShowActions);

    RadioGroup1 = new QGroupBox;
    RadioGroup1->setObjectName("RadioGroup1");
    RadioGroup1Items = new QButtonGroup(RadioGroup1);
    auto* offers = new QRadioButton(u("Акции"));
    // Checked from the start with the id 0: the first opening sets FLAG_ACTION only when
    // checkedId() returns 0.
    offers->setChecked(true);
    RadioGroup1Items->addButton(offers, 0);
    auto* radioLayout = new QHBoxLayout(RadioGroup1);
    radioLayout->addWidget(offers);
    connect(RadioGroup1Items, &QButtonGroup::idClicked, this, &TfShowActions::RadioGroup1Click);

    cbShowActionsRestart = new QCheckBox(u("Показывать данное окно при запуске программы"));
    cbShowActionsRestart->setObjectName("cbShowActionsRestart");
    cbShowActionsRestart->setChecked(true);
    BitBtn1 = new QPushButton(u("Закрыть"));
    BitBtn1->setObjectName("BitBtn1");
    // Both accept() and reject() end in done(), so the button and the Escape key store the state
    // in the same way.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(RadioGroup1);
    bottom->addWidget(cbShowActionsRestart);
    bottom->addStretch();
    bottom->addWidget(BitBtn1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addLayout(header);
    layout->addWidget(grShowActions, 1);
    layout->addLayout(bottom);
    // The window unfolds from a tiny size: the layout must not hold it at its minimum.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    // A minimum of one pixel lets FormShow shrink the window; FormActivate raises it again when
    // the unfolding is over.
    setMinimumSize(1, 1);
    setMaximumSize(FullSize);
    resize(FullSize);
    // The place chosen here matters later: FormShow and FormActivate both work about the centre
    // the window has at that time.
    move(screen()->availableGeometry().center() - rect().center());
}

// Reads the settings without creating the window. With no stored group the answer is false,
// although the box itself starts checked, so the window first has to be closed once with the box
// checked. Only the exact text "True" counts as yes.
bool TfShowActions::ShowAtStartup(const app::TDM& dm) {
    const auto settings = programSettings(dm);
    if (!settings->childGroups().contains(SettingsGroup))
        return false;
    return settings->value(SettingsGroup + u'/' + RestartValue).toString() == QLatin1String("True");
}

// The parameter has to be set before open(), which runs the query with it.
void TfShowActions::openList() {
    pFIBDataSet1BeforeOpen();
    qryListActions.open();
}

void TfShowActions::pFIBDataSet1BeforeOpen() {
    if (RadioGroup1Items->checkedId() != 0)
        return;
    qryListActions.setParam("FLAG_ACTION", 1);
    QPalette palette = lbColor->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    lbColor->setPalette(palette);
    lbColor->setText(u("красным"));
    RxLabel1->setText(u(", скидки не действуют!"));
}

// An open list would keep its old rows, so it is closed and opened anew. A click on the button
// that is already checked gets here too and reads the list again.
void TfShowActions::RadioGroup1Click() {
    qryListActions.close();
    openList();
}

// Spontaneous show events come from the window system, for example when a minimised window
// returns; they must not reload the state or shrink the window. The state is restored before
// FormShow, which has the last word on the box.
void TfShowActions::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        restoreState();
        FormShow();
    }
    QDialog::showEvent(event);
}

void TfShowActions::FormShow() {
    if (!cbShowActionsRestart->isChecked())
        cbShowActionsRestart->setChecked(true);
    // Keeps the centre while shrinking: a centre of (960, 540) gives a 10 by 10 square whose
    // corner is at (955, 535).
    setGeometry(QRect(geometry().center() - QPoint(5, 5), QSize(10, 10)));
}

// The base class handles the event first; its result is kept because the unfolding runs for a
// while and handles further events before this one returns.
bool TfShowActions::event(QEvent* event) {
    const bool result = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return result;
}

// processEvents() below can deliver another activation, which unfolding_ turns away. Later
// activations find the full size and return at once.
void TfShowActions::FormActivate() {
    if (unfolding_ || size() == FullSize)
        return;
    unfolding_ = true;
    // Height first, then width, each in a fixed short time however slow a repaint is, about
    // the centre where the window stands.
    const QPoint centre = geometry().center();
    // Progress is taken from the clock, not from the number of steps, so a slow repaint skips
    // sizes instead of lengthening the movement. For the height from 10 to 434, 60 ms give done =
    // 0.5 and 10 + 212 = 222; the cap at 1.0 makes the last step land exactly on the target.
    auto unfold = [&](int from, int to, auto resizeTo) {
        QElapsedTimer clock;
        clock.start();
        for (double done = 0; done < 1;) {
            QApplication::processEvents();
            done = std::min(1.0, double(clock.elapsed()) / UnfoldMilliseconds);
            QRect g = geometry();
            resizeTo(g, from + int((to - from) * done));
            // Changing the height or width keeps the top left corner, so the rectangle is centred
            // again at each step.
            g.moveCenter(centre);
            setGeometry(g);
            if (done < 1)
                QThread::msleep(UnfoldFrameMilliseconds);
        }
    };
    unfold(height(), FullSize.height(), [](QRect& g, int h) { g.setHeight(h); });
    unfold(width(), FullSize.width(), [](QRect& g, int w) { g.setWidth(w); });
    setMinimumSize(FullSize); // a dialog border: the full size is the only size
    unfolding_ = false;
}

// The state is stored and the current offer read while the list and grid are still as the user
// left them; only then does the base class close the dialog.
void TfShowActions::done(int result) {
    saveState();
    FormClose();
    QDialog::done(result);
}

void TfShowActions::FormClose() {
    // Zero stands for no offer, as with a closed list, and leaves the main list where it is.
    const int id = qryListActions.isOpen() ? qryListActions.value("ID_PRODUCT").toInt() : 0;
    // The main list goes to the current offer, but the list of changes (shown at start after
    // an update, under the offers window) gives way only to an offer the user chose.
    if (id > 0 && (chosen_ || !dm_.productsQuery().changedOnly))
        dm_.OpenProductById(id);
    if (productGrid_)
        productGrid_->setFocus();
}

// Without a stored value the box keeps its present state.
void TfShowActions::restoreState() {
    const auto settings = programSettings(dm_);
    settings->beginGroup(SettingsGroup);
    const QVariant checked = settings->value(RestartValue);
    if (checked.isValid())
        cbShowActionsRestart->setChecked(checked.toString() == QLatin1String("True"));
    restoreGrid(*settings, QStringLiteral("grShowActions"), grShowActions);
    settings->endGroup();
}

void TfShowActions::saveState() {
    const auto settings = programSettings(dm_);
    settings->beginGroup(SettingsGroup);
    settings->setValue(RestartValue, cbShowActionsRestart->isChecked() ? QStringLiteral("True")
                                                                       : QStringLiteral("False"));
    saveGrid(*settings, QStringLiteral("grShowActions"), grShowActions);
    settings->endGroup();
}

} // namespace vendra::ui
