#pragma once

#include "app/DataModule.h"
#include "ui/grid/DatasetTableModel.h"

#include <QDialog>

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableView;

namespace vendra::ui {

// The special offers: the positions on promotion with their prices, to which no discount
// applies. Closing it moves the main product list to the chosen offer.
class TfShowActions : public QDialog {
    Q_OBJECT
public:
    // productGrid: the main window's product grid, focused when the window closes.
    TfShowActions(app::TDM& dm, QTableView* productGrid, QWidget* parent = nullptr);
    ~TfShowActions() override;

    // The full size of the window's client area.
    static constexpr QSize FullSize{692, 434};

    // Whether the window opens at start-up: it was last closed with its box checked.
    static bool ShowAtStartup(const app::TDM& dm);

    db::Dataset qryListActions;
    QLabel* RxLabel2 = nullptr;
    QLabel* lbColor = nullptr;
    QLabel* RxLabel4 = nullptr;
    QLabel* RxLabel1 = nullptr;
    QTableView* grShowActions = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* RadioGroup1Items = nullptr;
    QCheckBox* cbShowActionsRestart = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QAction* Excel1 = nullptr;

    DatasetTableModel& listActions() { return *model_; }

public slots:
    void RadioGroup1Click();
    void done(int result) override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void openList();
    void pFIBDataSet1BeforeOpen();
    void FormShow();
    void FormActivate();
    void FormClose();
    void restoreState();
    void saveState();

    app::TDM& dm_;
    QTableView* productGrid_;
    DatasetTableModel* model_ = nullptr;
    bool unfolding_ = false;
    bool chosen_ = false; // the user moved to an offer or double-clicked one
};

} // namespace vendra::ui
