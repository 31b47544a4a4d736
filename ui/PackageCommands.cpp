/*
 * Lets the user pick a discount package, installs it and brings the main window up to date. The
 * path comes from a replaceable chooser, the installation reports its progress to the status bar
 * and the wait window, and its result decides whether the discount switch is turned on.
 */
#include "PackageCommands.h"

#include "MainWindow.h"
#include "RussianDialogs.h"
#include "StatusPanel.h"
#include "WaitWindow.h"
#include "WindowImportProgress.h"
#include "app/DataModule.h"
#include "update/DiscountInstall.h"
#include "update/TempFolder.h"

#include <QFileDialog>

namespace vendra::ui {
namespace {

QString chooseWithDialog(QWidget* parent, const QString& title, const QString& filter) {
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setObjectName("dlgZipOpen");
    dialog.setFileMode(QFileDialog::ExistingFile);
    useRussianFileColumns(dialog);
    // Cancelling and an empty selection both end as an empty path, which the caller takes as "do
    // nothing".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// The wait window is shown while the file is applied and destroyed afterwards, also after a
// failure; the next user creates it again.
class ShownWaitWindow {
public:
    ShownWaitWindow() { fWait().startProgress(0); }
    ~ShownWaitWindow() { destroyWait(); }
    ShownWaitWindow(const ShownWaitWindow&) = delete;
    ShownWaitWindow& operator=(const ShownWaitWindow&) = delete;
};

} // namespace

OpenFileChooser& openFileChooser() {
    // Returned by reference, so an assignment to it replaces the chooser for later calls too.
    static OpenFileChooser chooser = chooseWithDialog;
    return chooser;
}

void InstallDiscountFromMenu(TMain& window) {
    const QString path = openFileChooser()(&window, QString::fromUtf8("Выберите файл"),
                                           QString::fromUtf8("Файл спецпредложений (*.zip)"));
    if (path.isEmpty())
        return;
    // Declared outside the block so that it outlives the wait window, which is gone before the
    // main window changes.
    update::DiscountInstallResult result;
    {
        // Must come before progress: locals are destroyed in reverse, so progress ends while the
        // wait window it reports to still exists.
        const ShownWaitWindow wait;
        WindowImportProgress progress(window.StatusBar1Panels[0], fWait().progress);
        update::ImportContext context{update::catalogueDataOf(window.dataModule()), progress,
                                      update::PackageTempFolder()};
        result = update::InstallDiscountPackage(context, path);
    }
    if (result.discountSwitchOn) {
        window.miShowDiscount->setChecked(true);
        window.miShowDiscount->setVisible(true);
        // Calling an unset std::function throws, so the hook is tested first.
        if (window.hooks.updatePriceCaptions)
            window.hooks.updatePriceCaptions();
    }
}

} // namespace vendra::ui
