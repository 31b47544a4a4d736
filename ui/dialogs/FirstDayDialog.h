#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vendra::app {
class TDM;
}

namespace vendra::ui {

// What a new customer's catalogue lacks before it can be used: the customer number, without
// which the supplier sends no updates, and the exchange rate, without which every price is
// 0.00. Asks for both, each with its reason, and stores them through the data module's
// datasets (the database's owner writes). Leaving it stores nothing; it comes back at the
// next start until both are set.
class TfFirstDay : public QDialog {
    Q_OBJECT
public:
    TfFirstDay(app::TDM& dm, QWidget* parent = nullptr);

    // The catalogue has no customer number or no positive rate.
    static bool Needed(const app::TDM& dm);

    QLineEdit* edCustomerCode = nullptr;
    QLineEdit* edRate = nullptr;
    QLabel* lbProblem = nullptr; // what keeps "Сохранить" disabled
    QPushButton* btSave = nullptr;
    QPushButton* btLater = nullptr;

public slots:
    void accept() override;

private:
    void checkInput();
    void inputChanged();

    app::TDM& dm_;
    bool typed_ = false; // a field changed since the dialog opened
};

// The main window as the first-day dialog uses it.
class FirstDayWindow {
public:
    virtual ~FirstDayWindow() = default;
    virtual app::TDM& dataModule() const = 0;
    virtual QWidget* dialogParent() = 0;
    // The customer number and the rate were stored: the window shows the number and names the
    // update command for a known customer.
    virtual void customerCodeStored() = 0;
    // The update command of the menu.
    virtual void checkForUpdates() = 0;
};

// Shows the dialog; true when it stored both values (the window's customer number and menu
// follow them).
bool AskFirstDay(FirstDayWindow& window);

// After the main window is first shown: the first-day dialog while the catalogue lacks the
// customer number or the rate, then the update wizard once the dialog has stored them; on
// the first start of an installed program with both already set, the wizard at once.
void OfferFirstDay(FirstDayWindow& window, bool firstRun);

} // namespace vendra::ui
