/*
 * Adapts Qt's own dialogs to Russian use: one function loads Qt's translated texts, another puts a
 * proxy over a file dialog's model to rewrite its dates.
 */
#include "RussianDialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QTranslator>

namespace vendra::ui {

namespace {

// The file system model's date column, written day first.
class DayMonthYearDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        constexpr int DateColumn = 3;
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole && index.column() == DateColumn) {
            // lastModified() expects an index of the file system model, not of this proxy. An
            // invalid date falls through to the model's own text.
            const QDateTime modified = files->lastModified(mapToSource(index));
            if (modified.isValid())
                return modified.toString(QStringLiteral("dd.MM.yyyy"));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

bool installRussianQtTexts(QCoreApplication& application) {
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_ru"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Without a translation file the texts stay as they are and the unused translator goes at
        // once; otherwise the application owns it.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

void useDayMonthYearDates(QFileDialog& dialog) {
    // The dialog is the proxy's parent and deletes it.
    dialog.setProxyModel(new DayMonthYearDates(&dialog));
}

} // namespace vendra::ui
