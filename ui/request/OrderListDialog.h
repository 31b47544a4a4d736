#pragma once

#include "db/Fixed4.h"
#include "update/OrderList.h"

#include <QDialog>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QWidget;

namespace vendra::db {
class Transaction;
}

namespace vendra::ui {

// "Список товаров": a buyer's list pasted into its box or read from a file, and before anything
// is added, every line of it with what it became (added, rounded to packs, several products to
// pick from, not found with the nearest offered, a quantity that is no number). The buyer picks
// among the offered products and confirms; the lines that cannot be placed can be copied out.
class OrderListDialog : public QDialog {
    Q_OBJECT
public:
    // `read`: the catalogue's read transaction, used while the dialog lives.
    OrderListDialog(db::Transaction& read, QWidget* parent = nullptr);
    ~OrderListDialog() override;

    // Shows the rows' review at once (a paste, a file): the columns guessed, shown for
    // confirmation when the rows have more than one.
    void review(std::vector<update::ListRow> rows);
    // The review of the pasted box's text.
    void reviewPasted();

    // What the confirmed review adds: each placed line's product and quantity, in order.
    std::vector<std::pair<int, db::Fixed4>> items() const;
    const std::vector<update::ListLine>& reviewed() const { return lines_; }
    // Picks the product of a line that offers several or the nearest (-1: leave it out).
    void choose(int line, int choice);
    // The lines that cannot be placed, as they came, to the clipboard.
    void copyUnplaced();

    QPlainTextEdit* edList = nullptr;
    QTableWidget* grReview = nullptr;
    QComboBox* cbCodeColumn = nullptr;
    QComboBox* cbQuantityColumn = nullptr;
    QCheckBox* chTitleRow = nullptr;
    QLabel* lbSummary = nullptr;
    QPushButton* btRead = nullptr;
    QPushButton* btCopy = nullptr;
    QPushButton* btAdd = nullptr;

private:
    void resolve();
    void fillReview();
    void showSummary();

    db::Transaction& read_;
    QStackedWidget* pages_ = nullptr;
    QWidget* columnsBox_ = nullptr;
    std::vector<update::ListRow> rows_;
    update::ListColumns columns_;
    std::vector<update::ListLine> lines_;
};

// What a review's line became, in the buyer's words.
QString listOutcomeText(const update::ListLine& line);

} // namespace vendra::ui
