/*
 * Lists the sent requests in a table and acts on the current row. The constructor builds the
 * widgets and fills the table once; each cell carries its request's id, which currentRequest()
 * reads back for both opening and repeating. Repeating makes a new draft through the book, turns
 * it into the cart's current draft and writes the differences under the table.
 */
#include "ui/request/RequestHistory.h"

#include "common/SourceText.h"
#include "db/DisplayFormat.h"
#include "ui/request/RequestCart.h"
#include "ui/request/RequestWindow.h"

#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vendra::ui {
namespace {

const QString Money = QStringLiteral("#,###0.00");

} // namespace

RequestHistory::RequestHistory(RequestCart& cart, QWidget* parent) : QDialog(parent), cart_(cart) {
    setObjectName(QStringLiteral("fRequestHistory"));
    setWindowTitle(text("История заявок"));
    resize(760, 420);
    grHistory = new QTableWidget(0, 7, this);
    grHistory->setObjectName(QStringLiteral("grHistory"));
    grHistory->setHorizontalHeaderLabels({text("Номер"), text("Дата"), text("Сумма"),
                                          text("Сумма, евро"), text("Квитанция"),
                                          text("Отправлена"), text("Рабочее место")});
    grHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    grHistory->setSelectionMode(QAbstractItemView::SingleSelection);
    grHistory->verticalHeader()->hide();
    grHistory->horizontalHeader()->setStretchLastSection(true);
    lbChanges = new QLabel(this);
    lbChanges->setObjectName(QStringLiteral("lbChanges"));
    lbChanges->setWordWrap(true);
    btOpen = new QPushButton(text("Открыть"), this);
    btOpen->setObjectName(QStringLiteral("btOpen"));
    btRepeat = new QPushButton(text("Повторить"), this);
    btRepeat->setObjectName(QStringLiteral("btRepeat"));
    btRepeat->setShortcut(Qt::CTRL | Qt::Key_R);
    auto* close = new QPushButton(text("Закрыть"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btOpen);
    buttons->addWidget(btRepeat);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grHistory, 1);
    layout->addWidget(lbChanges);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(btOpen, &QPushButton::clicked, this, &RequestHistory::openCurrent);
    connect(btRepeat, &QPushButton::clicked, this, &RequestHistory::repeatCurrent);
    // The signal's row and column are dropped by Qt, as openCurrent() takes no arguments and works
    // from the current row.
    connect(grHistory, &QTableWidget::cellDoubleClicked, this, &RequestHistory::openCurrent);
    // The buttons and the label must exist by now, since fill() also enables or disables the
    // buttons.
    fill();
}

// Both names are trimmed and compared without regard to case, so seat " shop " with owner "SHOP"
// gives "основное", while seat "KASSA2" with that owner stays "KASSA2". An empty owner is left out
// of the comparison; otherwise an empty seat would match it and pass for the main one.
QString RequestHistory::seatTitle(const QString& seat, const QString& owner) {
    const QString login = seat.trimmed();
    if (login.compare(QStringLiteral("SYSDBA"), Qt::CaseInsensitive) == 0 ||
        (!owner.trimmed().isEmpty() && login.compare(owner.trimmed(), Qt::CaseInsensitive) == 0))
        return text("основное");
    return login;
}

void RequestHistory::fill() {
    const std::vector<db::RequestHeader> sent = cart_.book().requests(true);
    // The owner is the same for all rows, so it is read once, and not at all when there is nothing
    // to show.
    const QString owner = sent.empty() ? QString() : cart_.book().databaseOwner();
    grHistory->setRowCount(static_cast<int>(sent.size()));
    int row = 0;
    for (const db::RequestHeader& h : sent) {
        // The order of these cells must follow the header labels set in the constructor; the
        // alignment below also counts on the two sums being at 2 and 3.
        const QString cells[] = {h.number,
                                 h.date.toString(QStringLiteral("dd.MM.yyyy")),
                                 db::formatFixed(h.total, Money),
                                 db::formatFixed(h.totalEuro, Money),
                                 h.receipt,
                                 h.sentAt.toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                                 seatTitle(h.seat, owner)};
        for (int c = 0; c < static_cast<int>(std::size(cells)); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // The row is tied to its request by this id and not by its position in the list.
            item->setData(Qt::UserRole, h.id);
            if (c == 2 || c == 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grHistory->setItem(row, c, item);
        }
        ++row;
    }
    grHistory->resizeColumnsToContents();
    // Makes the first row current, so that the buttons have a request to work on from the start.
    // With an empty list they are disabled instead.
    if (!sent.empty())
        grHistory->setCurrentCell(0, 0);
    btOpen->setEnabled(!sent.empty());
    btRepeat->setEnabled(!sent.empty());
}

// With no current row, currentRow() is -1 and item() gives null, which becomes 0. Callers take 0
// as "no request".
int RequestHistory::currentRequest() const {
    const QTableWidgetItem* item = grHistory->item(grHistory->currentRow(), 0);
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

void RequestHistory::openCurrent() {
    if (const int id = currentRequest()) {
        // The id makes the window show this request instead of the cart's current draft.
        RequestWindow window(cart_, this, id);
        window.exec();
    }
}

// The table is not filled again afterwards: it lists sent requests, and the copy is a draft.
int RequestHistory::repeatCurrent() {
    const int id = currentRequest();
    if (!id)
        return 0;
    const db::RepeatResult r = cart_.book().repeat(id, QDate::currentDate());
    // From here on products added in the catalogue go to the copy. The call also makes the cart
    // re-read its quantities and announce the change.
    cart_.setCurrentDraft(r.requestId);
    QStringList changes;
    for (const db::RepeatChange& c : r.changes) {
        // A change without a new price means the product was left out of the copy: code "A1" and
        // name "Фильтр" give "A1 Фильтр: нет в каталоге, не включён". The values go into one arg()
        // call, so a "%1" within a product's name is not taken for a placeholder.
        if (c.newPrice)
            changes << text("%1 %2: цена %3 → %4")
                           .arg(c.code, c.name, db::formatFixed(c.oldPrice, Money),
                                db::formatFixed(*c.newPrice, Money));
        else
            changes << text("%1 %2: нет в каталоге, не включён").arg(c.code, c.name);
    }
    // The number is filled in before the changes are appended, which keeps percent signs in
    // product names out of arg()'s reach.
    lbChanges->setText(text("Создана заявка № %1.").arg(cart_.book().header(r.requestId).number) +
                       (changes.isEmpty() ? text(" Цены не изменились.")
                                          : text(" Изменения:\n") + changes.join(u'\n')));
    return r.requestId;
}

} // namespace vendra::ui
