/*
 * Puts Qt's own texts and the file dialog's type and date columns into Russian. One function loads
 * Qt's translation for the whole application; the other lays a proxy over a single dialog's file
 * model, which rewrites the displayed text of two columns and passes everything else through.
 */
#include "ui/shell/RussianDialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QTranslator>

namespace vendra::ui {

namespace {

// The file system model's type and date columns in Russian: folders and files by their
// suffix, dates day first.
class RussianFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        constexpr int TypeColumn = 2;
        constexpr int DateColumn = 3;
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!files || role != Qt::DisplayRole)
            return QIdentityProxyModel::data(index, role);
        // The index belongs to the proxy; the file system model accepts only its own.
        const QModelIndex source = mapToSource(index);
        if (index.column() == TypeColumn) {
            // Folders are tested first, so a folder "data.old" is not taken for an OLD file.
            // "report.tar.gz" gives "Файл GZ", the last suffix alone, and "Makefile" plain "Файл".
            const QFileInfo file = files->fileInfo(source);
            if (file.isDir())
                return QString::fromUtf8("Папка");
            const QString suffix = file.suffix().toUpper();
            return suffix.isEmpty() ? QString::fromUtf8("Файл")
                                    : QString::fromUtf8("Файл %1").arg(suffix);
        }
        if (index.column() == DateColumn) {
            const QDateTime modified = files->lastModified(source);
            if (modified.isValid())
                return modified.toString(QStringLiteral("dd.MM.yyyy"));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

bool installRussianQtTexts(QCoreApplication& application) {
    // installTranslator() takes no ownership, so the application as parent keeps the translator
    // alive; one that fails to load is deleted at once.
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_ru"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

// Qt ignores a proxy model on a native dialog, so the dialog must already be set to Qt's own. The
// dialog gives the proxy its source model and, as parent, deletes it.
void useRussianFileColumns(QFileDialog& dialog) {
    dialog.setProxyModel(new RussianFileColumns(&dialog));
}

} // namespace vendra::ui
