#include "ui/dialogs/PackageCommands.h"

#include "app/DataModule.h"
#include "ui/dialogs/WaitWindow.h"
#include "ui/shell/RussianDialogs.h"
#include "ui/support/WindowImportProgress.h"
#include "update/DiscountInstall.h"
#include "update/TempFolder.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QScopeGuard>

namespace vendra::ui {

QString ChooseWithDialog(QWidget* parent, const QString& title, const QString& filter) {
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setObjectName("dlgZipOpen");
    dialog.setFileMode(QFileDialog::ExistingFile);
    useRussianFileColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void InstallDiscountFromMenu(DiscountPackageWindow& window) {
    const QString path = window.chooseFile(QString::fromUtf8("Выберите файл"),
                                           QString::fromUtf8("Файл спецпредложений (*.zip)"));
    if (path.isEmpty())
        return;
    update::DiscountInstallResult result;
    {
        // The wait window is shown while the file is applied and destroyed afterwards, also
        // after a failure; the next user creates it again.
        fWait().startProgress(0);
        const auto destroy = qScopeGuard(destroyWait);
        WindowImportProgress progress(window.importStatusPanel(), fWait().progress, fWait().Panel1);
        update::ImportContext context{update::catalogueDataOf(window.dataModule()), progress,
                                      update::PackageTempFolder()};
        try {
            result = update::InstallDiscountPackage(context, path);
        } catch (update::FailureError& e) {
            // The window's error handler tells it, naming the file the customer chose.
            e.failure().package = QFileInfo(path).fileName();
            throw;
        }
    }
    if (result.discountSwitchOn)
        window.discountApplies();
}

} // namespace vendra::ui
