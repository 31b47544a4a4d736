#pragma once

#include "app/DataModule.h"
#include "common/UserMessages.h"
#include "support/ProgramFolder.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace vendra::test {

// What the window fixtures share: a program folder with a fresh catalogue, message boxes
// recorded, and the data module started on it as the program starts it.
struct DataModuleFixture {
    // Per-user settings go to a private folder, and the folder gets its catalogue.
    void makeProgram() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        program = makeProgramFolder(dir);
    }

    // Starts the data module, again if it runs already.
    void startDataModule(const QStringList& params = {}) {
        dm.reset();
        dm = std::make_unique<app::TDM>(program, params);
        dm->DataBankCreate();
        ASSERT_TRUE(dm->sharedDatasetsOpen());
    }

    void exec(const QString& sql) {
        ASSERT_TRUE(dm->database().executeDirect(sql)) << sql.toStdString();
    }
    // Brings the word index up to date with the products written directly, as an import
    // does before it commits.
    void indexSearch() {
        dm->database().write(
            [](db::WriteWork& work) { db::updateSearchIndex(work.transaction()); });
    }

    // Reads the shared single-record datasets and the groups afresh after direct changes.
    void reopenShared() {
        for (db::Dataset* d : {&dm->qryMainInfo, &dm->qryCustomer, &dm->qryGroups})
            d->reopen();
    }

    // The supplier's setting of the stock display, as a package writes it and the data module
    // reads it.
    void showAllQty(bool on) {
        exec(QStringLiteral("update main_info set flag_show_all_qty = %1").arg(on ? 1 : 0));
        dm->qryMainInfo.reopen();
    }

    QTemporaryDir dir;
    QTemporaryDir settingsDir;
    app::ProgramFiles program;
    vendra::RecordedMessages messages;
    vendra::ScopedUserMessages scope{messages};
    std::unique_ptr<app::TDM> dm;
};

} // namespace vendra::test
