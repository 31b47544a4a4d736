#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace vendra::ui {

class RequestCart;

// "История заявок": the sent requests with their dates, totals and receipts. "Открыть" shows
// one read-only; "Повторить" copies it into a new draft at today's prices and lists the
// products whose price changed or that are no longer in the catalogue.
class RequestHistory : public QDialog {
    Q_OBJECT
public:
    explicit RequestHistory(RequestCart& cart, QWidget* parent = nullptr);

    // The id of the sent request on the current row, 0 when none.
    int currentRequest() const;
    void openCurrent();
    // Returns the new draft's id (0 when nothing was repeated).
    int repeatCurrent();

    // The seat as the customer knows it: "основное" for the database's owner (and SYSDBA),
    // otherwise the seat's own name.
    static QString seatTitle(const QString& seat, const QString& owner);

    QTableWidget* grHistory = nullptr;
    QLabel* lbChanges = nullptr;
    QPushButton* btOpen = nullptr;
    QPushButton* btRepeat = nullptr;

private:
    void fill();

    RequestCart& cart_;
};

} // namespace vendra::ui
