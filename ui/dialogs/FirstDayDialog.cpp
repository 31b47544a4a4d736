/*
 * Asks for the customer number and the exchange rate and writes them to two shared datasets. Each
 * change of a field runs checkInput, which picks the message and enables the save button; accept()
 * tests the same conditions again before it stores anything. The free functions at the end decide
 * whether the dialog is needed and whether the update check follows it.
 */
#include "ui/dialogs/FirstDayDialog.h"

#include "app/DataModule.h"
#include "app/DecimalSeparator.h"
#include "app/TerminationSignals.h"
#include "common/UserMessages.h"
#include "ui/shell/Colours.h"
#include "ui/support/FailureText.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace vendra::ui {
namespace {

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

constexpr int CustomerCodeLength = 30; // CUSTOMER.CODE

// A closed dataset, one without a current row and a code made of blanks all give an empty text, so
// callers need a single test for a missing number.
QString storedCode(const app::TDM& dm) {
    return dm.qryCustomer.isOpen() && dm.qryCustomer.recNo() >= 0
               ? dm.qryCustomer.value("CODE").toString().trimmed()
               : QString();
}

// Zero stands for a missing rate; callers test for units above zero.
db::Fixed4 storedRate(const app::TDM& dm) {
    return dm.qryMainInfo.isOpen() && dm.qryMainInfo.recNo() >= 0
               ? dm.qryMainInfo.value("RATE").toFixed()
               : db::Fixed4{};
}

// A rate as the user types it, with a decimal comma or a point.
std::optional<db::Fixed4> typedRate(const QString& text) {
    // Text that is no number and a number of zero or less end alike, as no value: "abc", "0" and
    // "-3" are refused, "41.25" is kept.
    std::optional<db::Fixed4> rate = app::ParseTypedNumber(text);
    if (rate && rate->units <= 0)
        rate.reset();
    return rate;
}

const char* const MissingCode = "Введите № клиента.";
const char* const BadRate = "Курс должен быть положительным числом, например 41.25.";

// The line of what keeps "Сохранить" disabled: there before it says anything, as wide as its
// longest text on its font, so that a message appears without the dialog growing or its
// fields moving.
class ProblemLine : public QLabel {
public:
    // Measures both messages, not the text on show. With messages 150 and 300 pixels wide and no
    // margins the width is 302, whichever of them is visible, or none.
    QSize sizeHint() const override {
        int width = 0;
        for (const char* problem : {MissingCode, BadRate})
            width = std::max(width, fontMetrics().horizontalAdvance(u(problem)));
        const QMargins m = contentsMargins();
        return {width + m.left() + m.right() + 2 * margin() + 2,
                fontMetrics().height() + m.top() + m.bottom() + 2 * margin()};
    }
    // The minimum equals the preferred size, so the layout cannot squeeze the line below its
    // longest message.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

QLabel* reason(const char* utf8) {
    auto* label = new QLabel(u(utf8));
    label->setWordWrap(true);
    QPalette grey = label->palette();
    grey.setColor(QPalette::WindowText, Qt::darkGray);
    label->setPalette(grey);
    return label;
}

// Stores one field of the current row of a shared dataset.
void store(db::Dataset& dataset, const char* field, const db::DbValue& value) {
    // Without a current row there is nothing to edit; the exception reaches accept(), which shows
    // it and keeps the dialog open.
    if (!dataset.isOpen() || dataset.recNo() < 0)
        throw std::runtime_error(dataset.objectName().toStdString() + " has no row to store into");
    dataset.edit();
    // The dataset is shared with the rest of the program, so a failed write must not leave it in
    // the middle of an edit: the change is dropped before the error goes on.
    try {
        dataset.setValue(QString::fromLatin1(field), value);
        dataset.post();
    } catch (...) {
        dataset.cancel();
        throw;
    }
}

} // namespace

// Fills the fields from the stored values first and connects their signals last, so that the
// filling does not count as typing.
TfFirstDay::TfFirstDay(app::TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("fFirstDay");
    setWindowTitle(u("Начало работы"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(u("Чтобы получать обновления каталога и видеть цены, укажите:"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    edCustomerCode = new QLineEdit(storedCode(dm));
    edCustomerCode->setObjectName("edCustomerCode");
    edCustomerCode->setMaxLength(CustomerCodeLength);
    form->addRow(u("№ клиента:"), edCustomerCode);
    form->addRow(QString(), reason("Номер, который выдал вам поставщик: без него сайт "
                                   "поставщика не отдаёт обновления."));

    edRate = new QLineEdit;
    edRate->setObjectName("edRate");
    const db::Fixed4 rate = storedRate(dm);
    // A rate of zero is left out, so that the empty field shows its example instead of a value
    // that would be refused.
    if (rate.units > 0)
        edRate->setText(
            dm.qryMainInfo.displayText(dm.qryMainInfo.recNo(), dm.qryMainInfo.fieldIndex("RATE")));
    edRate->setPlaceholderText(u("например 41.25"));
    QPalette money = edRate->palette();
    money.setColor(QPalette::Base, MoneyGreen);
    edRate->setPalette(money);
    form->addRow(u("Курс у.е.:"), edRate);
    form->addRow(QString(), reason("Сколько стоит 1 евро в местной валюте: без курса все цены "
                                   "равны 0.00."));
    layout->addLayout(form);

    lbProblem = new ProblemLine;
    lbProblem->setObjectName("lbProblem");
    QPalette red = lbProblem->palette();
    red.setColor(QPalette::WindowText, Qt::darkRed);
    lbProblem->setPalette(red);
    layout->addWidget(lbProblem);

    auto* buttons = new QDialogButtonBox;
    // The roles decide the signal: this button leads to accept(), which stores, and the other one
    // to reject(), which does not.
    btSave = buttons->addButton(u("Сохранить"), QDialogButtonBox::AcceptRole);
    btSave->setObjectName("btSave");
    btLater = buttons->addButton(u("Позже"), QDialogButtonBox::RejectRole);
    btLater->setObjectName("btLater");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfFirstDay::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfFirstDay::reject);
    connect(edCustomerCode, &QLineEdit::textChanged, this, &TfFirstDay::inputChanged);
    connect(edRate, &QLineEdit::textChanged, this, &TfFirstDay::inputChanged);
    // Called directly and not through inputChanged: the button gets its right state at once while
    // typed_ stays false and the message line stays blank.
    checkInput();
    (edCustomerCode->text().isEmpty() ? edCustomerCode : edRate)->setFocus();
}

// The closed datasets have to be ruled out first, because storedCode and storedRate report them as
// missing values. After that one gap is enough: a number with a rate of 0 still needs the dialog.
bool TfFirstDay::Needed(const app::TDM& dm) {
    if (!dm.qryCustomer.isOpen() || !dm.qryMainInfo.isOpen())
        return false; // the start-up left the catalogue closed: nothing to ask about
    return storedCode(dm).isEmpty() || storedRate(dm).units <= 0;
}

// The flag comes first, since checkInput shows a message only when it is set.
void TfFirstDay::inputChanged() {
    typed_ = true;
    checkInput();
}

// The number is tested before the rate, so with both missing only the number is asked for. The
// button depends on the problem itself, whether or not its message is shown.
void TfFirstDay::checkInput() {
    QString problem;
    if (edCustomerCode->text().trimmed().isEmpty())
        problem = u(MissingCode);
    else if (!typedRate(edRate->text()))
        problem = u(BadRate);
    // Before anything is typed the empty fields and the disabled button say enough.
    lbProblem->setText(typed_ ? problem : QString());
    btSave->setEnabled(problem.isEmpty());
}

// As a slot, this can be called without the button, so the input is tested here again and an
// incomplete one stores nothing.
void TfFirstDay::accept() {
    const std::optional<db::Fixed4> rate = typedRate(edRate->text());
    const QString code = edCustomerCode->text().trimmed();
    if (code.isEmpty() || !rate)
        return;
    // The two rows are posted one after the other. After a failure the dialog stays open with the
    // typed text, and another attempt writes both again.
    try {
        store(dm_.qryCustomer, "CODE", code);
        store(dm_.qryMainInfo, "RATE", *rate);
    } catch (const std::exception& e) {
        vendra::userMessages().show(vendra::MessageKind::Error, CaughtText(e));
        return;
    }
    QDialog::accept();
}

// The inner block destroys the dialog before the main window updates itself. The window is told of
// stored values even when the program is ending; only the return value then becomes false.
bool AskFirstDay(FirstDayWindow& window) {
    bool stored = false;
    {
        TfFirstDay dialog(window.dataModule(), window.dialogParent());
        stored = dialog.exec() == QDialog::Accepted;
    }
    if (stored)
        window.customerCodeStored();
    // A logout closes the dialog too: nothing more opens then.
    return stored && !app::TerminationRequested();
}

// While a value is missing, the update check depends on the dialog alone: postponing it skips the
// check, on a first run too. With both values set, only a first run checks.
void OfferFirstDay(FirstDayWindow& window, bool firstRun) {
    if (TfFirstDay::Needed(window.dataModule())) {
        if (AskFirstDay(window))
            window.checkForUpdates();
    } else if (firstRun) {
        window.checkForUpdates();
    }
}

} // namespace vendra::ui
