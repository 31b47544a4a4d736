#pragma once

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace vendra::output {
struct RequestDocument;
}

namespace vendra::ui {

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

private:
    void showRequest(std::optional<int> request);
    void fillChoice();
    void showTotals();
    void deleteDraft();

    RequestCart& cart_;
    RequestLinesModel* lines_ = nullptr;
    std::optional<int> request_;
    std::optional<int> extra_; // a sent request shown beside the drafts
};

} // namespace vendra::ui
