#pragma once

#include "app/DataModule.h"

#include <QDialog>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace vendra::ui {

class FieldLink;

// The reference data: the supplier's details (read only), the customer's own details with
// the client number, and the exchange rate, edited in the data module's shared datasets.
class TSpravochka : public QDialog {
    Q_OBJECT
public:
    explicit TSpravochka(app::TDM& dm, QWidget* parent = nullptr);
    ~TSpravochka() override;

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet5 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* tsDiscount = nullptr;
    QLineEdit* DBEdit10 = nullptr; // the customer's NAME
    QPlainTextEdit* DBMemo2 = nullptr;
    QLineEdit* DBEdit16 = nullptr; // the client number, read only
    QLineEdit* DBEdit9 = nullptr;  // the rate
    QToolButton* RxSpeedButton3 = nullptr;
    QPushButton* BitBtn1 = nullptr;

public slots:
    void RxSpeedButton3Click();
    void done(int result) override;

private:
    QWidget* detailsPage(db::Dataset& dataset, bool editable, const char* nameLabel,
                         const char* addressLabel, const std::vector<const char*>& controls);
    QLineEdit* addEdit(db::Dataset& dataset, const char* field, const char* name, bool editable);
    QPlainTextEdit* addMemo(db::Dataset& dataset, const char* field, const char* name,
                            bool editable);
    QWidget* ratePage();
    // FormClose: asks once whether to save what was typed (the details and the rate); false
    // keeps the dialog open (a refused rate, a failed post).
    bool FormClose();
    // Writes the typed texts into the dataset's row and posts it; false after a message.
    bool post(db::Dataset& dataset);
    void cancel(db::Dataset& dataset);
    bool rateAcceptable() const;

    app::TDM& dm_;
    std::vector<FieldLink*> links_;
};

} // namespace vendra::ui
