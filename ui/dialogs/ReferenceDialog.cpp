/*
 * Shows the supplier's details, the customer's details and the exchange rate on three pages and
 * saves what was changed. The controls are tied to two shared datasets by field links, which post
 * and cancel walk through to move values between control and record. The save button posts the
 * customer's row only. Closing goes through done() and FormClose, which asks once, tests the rate,
 * writes the open edits and can keep the dialog open.
 */
#include "ui/dialogs/ReferenceDialog.h"

#include "app/DecimalSeparator.h"
#include "common/SourceText.h"
#include "common/UserMessages.h"
#include "ui/grid/FieldLink.h"
#include "ui/shell/Colours.h"
#include "ui/shell/WindowSettings.h"
#include "ui/support/FailureText.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace vendra::ui {

using vendra::MessageKind;
using vendra::userMessages;

namespace {

const QString SettingsGroup = QStringLiteral("TSpravochka");

// Needed under a second name because setColours and buddyLabel have parameters called text, which
// hide the function.
constexpr auto u = text;

QFont labelFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(13);
    font.setBold(true);
    return font;
}

// Without a second colour the parameter is an invalid QColor, and the control keeps its own text
// colour.
void setColours(QWidget* control, const QColor& base, const QColor& text = {}) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, base);
    if (text.isValid())
        palette.setColor(QPalette::Text, text);
    control->setPalette(palette);
}

void setBold(QWidget* control) {
    QFont font = control->font();
    font.setBold(true);
    control->setFont(font);
}

// A label that focuses its control.
QLabel* buddyLabel(const char* text, QWidget* control) {
    auto* label = new QLabel(u(text));
    label->setFont(labelFont());
    label->setBuddy(control);
    return label;
}

// Installs the form as the page's layout; the constructor relies on that when it takes the layout
// of TabSheet2 back as a QFormLayout.
QFormLayout* pageForm(QWidget* page) {
    auto* form = new QFormLayout(page);
    form->setVerticalSpacing(3);
    form->setLabelAlignment(Qt::AlignRight);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

} // namespace

TSpravochka::TSpravochka(app::TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    // Another seat may have changed the rows since they were read: the dialog shows and
    // saves them as they are now, once the seat was told what another seat overwrote of its
    // own writes. The supplier's row is read anew with the rate and dates it gives the
    // program; the customer's row in place, so that the customer number the program knows
    // stays known when the row has none.
    dm.qryMainInfo.tellOverwrittenWrites();
    dm.qryMainInfo.reopen();
    dm.qryCustomer.refreshCurrent();
    setObjectName("Spravochka");
    setWindowTitle(u("Справочники"));
    PageControl1 = new QTabWidget;
    PageControl1->setObjectName("PageControl1");
    PageControl1->setMinimumSize(406, 281);

    // The names follow the order of the rows in detailsPage: the fifth, "DBMemo1", goes to the
    // BANK field, the only one shown in a memo.
    TabSheet5 =
        detailsPage(dm.qryMainInfo, false, "Наименование фирмы:", "Адрес фирмы:",
                    {"DBEdit1", "DBEdit2", "DBEdit3", "DBEdit4", "DBMemo1", "DBEdit6", "DBEdit7"});
    TabSheet5->setObjectName("TabSheet5");
    TabSheet2 = detailsPage(
        dm.qryCustomer, true, "Наименование Вашей фирмы:", "Адрес Вашей фирмы:",
        {"DBEdit10", "DBEdit11", "DBEdit12", "DBEdit13", "DBMemo2", "DBEdit14", "DBEdit15"});
    TabSheet2->setObjectName("TabSheet2");
    // detailsPage returns only the page, so these controls are found by their object names. A name
    // changed in the list above has to change here too, or the pointer becomes null.
    DBEdit10 = TabSheet2->findChild<QLineEdit*>("DBEdit10");
    DBMemo2 = TabSheet2->findChild<QPlainTextEdit*>("DBMemo2");
    auto* form = static_cast<QFormLayout*>(TabSheet2->layout());
    // Read-only although the rest of the page can be edited: the customer number is entered in the
    // first-day dialog.
    DBEdit16 = addEdit(dm.qryCustomer, "CODE", "DBEdit16", false);
    setColours(DBEdit16, MoneyGreen, Qt::red);
    setBold(DBEdit16);
    QLabel* codeLabel = buddyLabel("Ваш № клиента", DBEdit16);
    QPalette red = codeLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    codeLabel->setPalette(red);
    form->addRow(codeLabel, DBEdit16);
    RxSpeedButton3 = new QToolButton;
    RxSpeedButton3->setObjectName("RxSpeedButton3");
    RxSpeedButton3->setText(u("Сохранить"));
    RxSpeedButton3->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    RxSpeedButton3->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    RxSpeedButton3->setAutoRaise(true);
    connect(RxSpeedButton3, &QToolButton::clicked, this, &TSpravochka::RxSpeedButton3Click);
    form->addRow(QString(), RxSpeedButton3);
    tsDiscount = ratePage();

    PageControl1->addTab(TabSheet5, u("Поставщик"));
    PageControl1->addTab(TabSheet2, u("Персональные данные"));
    PageControl1->addTab(tsDiscount, u("Курс"));
    // The customer's page opens first, although the supplier's tab stands before it.
    PageControl1->setCurrentWidget(TabSheet2);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), u("OK"));
    BitBtn1->setObjectName("BitBtn1");
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 7, 7, 7);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);
    // The default size comes before the restoring, so that a stored placement can replace it.
    resize(420, 325);

    const auto settings = programSettings(dm_);
    restoreWindowPlacement(*settings, SettingsGroup, this);
}

TSpravochka::~TSpravochka() = default;

// Each control's link is put into links_; a control left out of it would be skipped by post and
// cancel.
QLineEdit* TSpravochka::addEdit(db::Dataset& dataset, const char* field, const char* name,
                                bool editable) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setReadOnly(!editable);
    links_.push_back(new FieldLink(dataset, field, edit));
    return edit;
}

QPlainTextEdit* TSpravochka::addMemo(db::Dataset& dataset, const char* field, const char* name,
                                     bool editable) {
    auto* memo = new QPlainTextEdit;
    memo->setObjectName(name);
    memo->setReadOnly(!editable);
    memo->setFixedHeight(48);
    links_.push_back(new FieldLink(dataset, field, memo));
    return memo;
}

// Builds the same seven rows for supplier and customer; only the labels, the names and the right
// to edit differ. The list of names has to hold one for each row, in the same order, since it is
// indexed by row without a check.
QWidget* TSpravochka::detailsPage(db::Dataset& dataset, bool editable, const char* nameLabel,
                                  const char* addressLabel,
                                  const std::vector<const char*>& controls) {
    auto* page = new QWidget;
    QFormLayout* form = pageForm(page);
    const QColor tooltip = QToolTip::palette().color(QPalette::ToolTipBase);
    const struct {
        const char* label;
        const char* field;
    } rows[] = {{nameLabel, "NAME"},
                {addressLabel, "ADDRESS"},
                {"Телефон:", "PHONE"},
                {"Факс:", "FAX"},
                {"Банковские реквизиты:", "BANK"},
                {"Инд. нал. №", "TAX_NUMBER"},
                {"№ св-ва пл-ка НДС", "TAX_NDS_NUMBER"}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        // The two functions return different control types; the cast gives both branches the
        // common type QWidget*.
        QWidget* control =
            QLatin1String(rows[i].field) == QLatin1String("BANK")
                ? static_cast<QWidget*>(addMemo(dataset, rows[i].field, controls[i], editable))
                : addEdit(dataset, rows[i].field, controls[i], editable);
        setColours(control, tooltip);
        form->addRow(buddyLabel(rows[i].label, control), control);
    }
    return page;
}

// The rate belongs to the supplier's dataset, whose other fields are read-only on their page. An
// open edit of that dataset is therefore treated as a typed rate in FormClose.
QWidget* TSpravochka::ratePage() {
    auto* page = new QWidget;
    page->setObjectName("tsDiscount");
    QFormLayout* form = pageForm(page);
    DBEdit9 = addEdit(dm_.qryMainInfo, "RATE", "DBEdit9", true);
    setColours(DBEdit9, MoneyGreen);
    setBold(DBEdit9);
    DBEdit9->setMaximumWidth(120);
    form->addRow(buddyLabel("Курс у.е.:", DBEdit9), DBEdit9);
    return page;
}

// Text may still be only in the controls, so the links of this dataset bring it into the record
// before the post. The list holds the links of both datasets, hence the comparison by address. On
// failure the user sees the error and the caller gets false; the edit is not cancelled here.
bool TSpravochka::post(db::Dataset& dataset) {
    try {
        for (FieldLink* link : links_)
            if (&link->dataset() == &dataset)
                link->updateRecord();
        dataset.post();
        return true;
    } catch (const std::exception& e) {
        userMessages().show(MessageKind::Error, CaughtText(e));
        return false;
    }
}

// The dataset drops its changes first; the links then show the values it has again. In the other
// order the controls would show the dropped text.
void TSpravochka::cancel(db::Dataset& dataset) {
    dataset.cancel();
    for (FieldLink* link : links_)
        if (&link->dataset() == &dataset)
            link->showValue();
}

// Tests the text in the control, which may not have reached the record yet. An empty field, "0"
// and "-5" are refused, "41.25" passes.
bool TSpravochka::rateAcceptable() const {
    const std::optional<db::Fixed4> rate = app::ParseTypedNumber(DBEdit9->text());
    return rate && rate->units > 0;
}

// Leaves a typed rate alone; that one waits for the question on closing.
void TSpravochka::RxSpeedButton3Click() {
    if (dm_.qryCustomer.isEditing())
        post(dm_.qryCustomer);
}

// Returns whether the dialog may close. Both states are read at the start, before any post or
// cancel changes them.
bool TSpravochka::FormClose() {
    const bool rateTyped = dm_.qryMainInfo.isEditing();
    const bool detailsTyped = dm_.qryCustomer.isEditing();
    if (!rateTyped && !detailsTyped)
        return true;
    // Nothing is written before the user says so; No leaves every value as it was.
    if (!userMessages().askYesNo(u("Сохранить изменения?"))) {
        for (db::Dataset* typed : {&dm_.qryMainInfo, &dm_.qryCustomer})
            if (typed->isEditing())
                cancel(*typed);
        return true;
    }
    // The rate goes before the customer's details. With a rate of "0" and a new phone number, the
    // rate is put back and the dialog stays open with the phone number not yet written; the next
    // attempt to close asks again, for the details alone.
    if (rateTyped) {
        if (!rateAcceptable()) {
            // The message quotes the refused text, so it has to be shown before cancel() puts the
            // stored rate back into the control.
            userMessages().show(MessageKind::Warning,
                                u("Курс должен быть положительным числом, например 41.25.\n"
                                  "Введённое значение \"%1\" не сохранено.")
                                    .arg(DBEdit9->text()));
            cancel(dm_.qryMainInfo);
            // The rate may have been typed before the user went to another page; its page has to
            // be in front before the control can take the focus.
            PageControl1->setCurrentWidget(tsDiscount);
            DBEdit9->setFocus();
            return false;
        }
        if (!post(dm_.qryMainInfo))
            return false;
    }
    // With no details typed nothing remains to be written; otherwise a failed post keeps the
    // dialog open.
    return !detailsTyped || post(dm_.qryCustomer);
}

// Returning without the base class call is what keeps the dialog open. The placement is stored
// only when the dialog really closes.
void TSpravochka::done(int result) {
    if (!FormClose())
        return;
    const auto settings = programSettings(dm_);
    saveWindowPlacement(*settings, SettingsGroup, this);
    QDialog::done(result);
}

} // namespace vendra::ui
