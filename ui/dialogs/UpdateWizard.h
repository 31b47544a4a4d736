#pragma once

#include "ui/support/ProgramControl.h"
#include "update/CatalogueChanges.h"
#include "update/UpdateDownload.h"
#include "update/UpdateSession.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace vendra::app {
class TDM;
}

namespace vendra::ui {

class ImportWindow;

// The update wizard: start page, the list of available updates, download and installation.
class TfUpdate : public QDialog, private update::DownloadDisplay {
    Q_OBJECT
public:
    // main, when given, shows the imports' progress in its status bar and their stock;
    // control restarts the program after an update, or ends it.
    TfUpdate(app::TDM& dm, ImportWindow* main, ProgramControl control, QWidget* parent = nullptr);
    ~TfUpdate() override;

    enum Page { StartPage, GetInf, GetFiles };

    QStackedWidget* Notebook1 = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QWidget* Panel2 = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* CheckListBox1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* InfoLabel = nullptr;
    QProgressBar* pbDownload = nullptr;
    QLabel* Label5 = nullptr;
    QProgressBar* pbInstall = nullptr;
    QLabel* lbfile = nullptr;
    QPushButton* btPrevios = nullptr;
    QPushButton* btNext = nullptr;
    QPushButton* btCancel = nullptr;

    update::UpdateDownload& HttpCli() { return *download_; }
    // A request or an import is running: navigation waits for it.
    bool busy() const { return busy_; }

public slots:
    void btNextClick();
    void btPreviosClick();

protected:
    void done(int result) override;

private:
    void buildPages();
    void FormCreate();
    void PageManager1PageChanged();
    void arriveAtGetInf();
    void arriveAtGetFiles();
    void finish(const update::FilesOutcome& outcome, bool anythingChecked,
                const update::CatalogueChanges& changes);
    // A page's work failed: the label and a box tell why.
    void pageFailed(const update::Failure& failure);
    void RestartProgram();
    void updateButtons();
    void moveTo(int page);
    bool anythingTicked() const;
    // No product yet: the first day's catalogue.
    bool catalogueEmpty();

    // update::DownloadDisplay
    QString infoText() const override;
    void setInfoText(const QString& text) override;
    void setDownloadMaximum(int maximum) override;
    void setDownloadPosition(int position) override;
    void showFailure(const update::Failure& failure) override;
    void showReceived(qint64 received, qint64 announced, qint64 resumedAt) override;
    void showDownloaded(qint64 bytes) override;

    app::TDM& dm_;
    ImportWindow* main_;
    ProgramControl control_;
    QString tempFolder_;
    std::unique_ptr<update::UpdateDownload> download_;
    std::unique_ptr<update::UpdateSession> session_;
    bool busy_ = false;
    // The catalogue had no product when the list came: the offered packages start ticked, and
    // the first catalogue's changes (the whole catalogue) are not offered.
    bool firstDay_ = false;
    bool closing_ = false;
    bool manifestFailed_ = false; // the list page has no list to go on from
    QString package_;             // the title of the package coming in, from the update list
};

// miUpdateClick: shows the window's wizard modally and destroys it when it closes.
void RunUpdateWizard(app::TDM& dm, ImportWindow& main, const ProgramControl& control,
                     QWidget* parent);

} // namespace vendra::ui
