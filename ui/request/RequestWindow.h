#pragma once

#include "db/Fixed4.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QStandardItemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace vendra::output {
struct RequestDocument;
}

namespace vendra::ui {

class OrderListDialog;
class RequestCart;
class RequestLinesModel;

// "Заявка": one request with its lines, totals, amount in words and note. Drafts are edited
// here (quantities in place, lines removed, a new draft begun) and printed, exported or sent
// to the supplier; a sent request is shown read-only with its receipt. A draft whose rate is
// not today's is priced anew when it is shown.
class RequestWindow : public QDialog {
    Q_OBJECT
public:
    // Shows `request`, or the cart's current draft, or a new empty draft when there is none.
    RequestWindow(RequestCart& cart, QWidget* parent = nullptr,
                  std::optional<int> request = std::nullopt);
    ~RequestWindow() override;

    std::optional<int> requestId() const { return request_; }
    RequestLinesModel& lines() const { return *lines_; }
    output::RequestDocument document() const;

    // Commands, as the buttons run them.
    void newDraft();
    void removeCurrentLine();
    // Writes the PDF as a new file of the user's own (printFolder(), a name of its own, never
    // over another file), opens it and says where it went; returns its path.
    QString printToPdf();
    // The user's documents folder, else the home folder.
    static QString printFolder();
    void printOnPrinter();
    void exportToWorkbook();
    void sendToSupplier();
    // A buyer's list: pasted (the clipboard's text with Ctrl+V, or typed into the list box
    // when `text` is empty) or read from a file, reviewed line by line and, once confirmed,
    // added to the draft at today's prices, rounded to whole packs. Whether lines were added.
    bool pasteList(const QString& text = {});
    bool openListFile(const QString& path);
    // The code box's text: the product of that code (and quantity, "SU-000001 3") added,
    // the cursor on its quantity; anything else goes through the list's review.
    void addByCode();
    // Saves the request for the buyer's accounting as a new file at `path`: a CommerceML
    // order document for .xml, a Windows-1251 table for .csv. Whether it was written.
    bool saveForAccounting(const QString& path);
    // Asks how a list's review ends: by default the dialog runs until the buyer closes it.
    std::function<bool(OrderListDialog&)> confirmList;

    QComboBox* cbRequest = nullptr;
    QLabel* lbState = nullptr;
    QTableView* grLines = nullptr;
    QLabel* lbHint = nullptr;
    QLabel* lbTotal = nullptr;
    QLabel* lbWords = nullptr;
    QLineEdit* edNote = nullptr;
    QPushButton* btNew = nullptr;
    QPushButton* btDelete = nullptr;
    QPushButton* btRemoveLine = nullptr;
    QPushButton* btPrint = nullptr;
    QPushButton* btPrinter = nullptr;
    QPushButton* btExport = nullptr;
    QPushButton* btSend = nullptr;
    QLineEdit* edCode = nullptr;
    QPushButton* btPasteList = nullptr;
    QPushButton* btOpenList = nullptr;
    QPushButton* btAccounting = nullptr;

private:
    void showRequest(std::optional<int> request);
    void fillChoice();
    void showTotals();
    void deleteDraft();
    bool runList(OrderListDialog& dialog);
    bool addItems(const std::vector<std::pair<int, db::Fixed4>>& items);
    void suggestCodes(const QString& typed);
    void askAccountingFile();
    void askListFile();

    RequestCart& cart_;
    RequestLinesModel* lines_ = nullptr;
    std::optional<int> request_;
    std::optional<int> extra_; // a sent request shown beside the drafts
    QStandardItemModel* suggestions_ = nullptr;
};

} // namespace vendra::ui
