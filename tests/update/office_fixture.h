/*
 * Gives each test a fresh copy of the catalogue template behind a running server, and builds the
 * seats and packages the test asks for. SetUp has to come first, because seat() writes the
 * connection string made there into the configuration. The caller owns the seat it gets back.
 * Package builders write archives into the fixture's temporary folder and return their paths,
 * which go to a seat's importer().
 */
#pragma once

// An office: one catalogue on a Firebird server that the test starts, and seats, each a data
// module of its own on its own attachment, with its own program folder and configuration.

#include "ImportFixture.h"
#include "PackageFiles.h"
#include "app/BuildSettings.h"
#include "app/DataModule.h"
#include "app/IniFile.h"
#include "support/CatalogueTemplate.h"
#include "support/FirebirdServer.h"
#include "update/PackageImport.h"
#include "update/TempFolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace vendra::test {

struct OfficeSeat {
    app::ProgramFiles program;
    std::unique_ptr<app::TDM> dm;
    RecordingProgress progress;
    QString tempFolder;

    // Each call makes a new importer, so a lock wait or a refusal belongs to that one object: keep
    // it in a variable to set or read them. dm is dereferenced here and must already be set.
    update::PackageImporter importer() {
        return update::PackageImporter(update::catalogueDataOf(*dm), progress, tempFolder);
    }
};

class Office : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test's body, so no seat is made with an
        // empty connection.
        ASSERT_TRUE(server.isRunning());
        const QString file = dir.filePath("price.fdb");
        copyCatalogueTemplate(file);
        connection = server.connectionTo(file);
    }

    // A seat's program folder whose configuration names the shared catalogue and a user.
    std::unique_ptr<OfficeSeat> seat(const QString& name, const QString& user = "SYSDBA",
                                     const QString& password = FirebirdServer::sysdbaPassword(),
                                     const QString& role = {}) {
        auto s = std::make_unique<OfficeSeat>();
        const QString folder = dir.filePath(name);
        // mkpath also succeeds on an existing folder, so a test may ask for the same name twice.
        QDir().mkpath(folder);
        s->program = app::ProgramFiles::fromExecutable(folder + "/vendra");
        {
            // The inner block ends this object before the data module is built from the same
            // program files.
            app::IniFile ini(s->program.configFileName);
            ini.writeString("Connect", "DataBase", connection);
            ini.writeString("Connect", "SQLUserName", user);
            ini.writeString("Connect", "SQLPassword", password);
            ini.writeString("Connect", "SQLRoleName", role);
        }
        s->dm = std::make_unique<app::TDM>(s->program, QStringList{});
        s->dm->DataBankCreate();
        s->tempFolder = folder + "/tmp";
        update::MakePrivateFolder(s->tempFolder);
        // Added only after the folder is made: seat1 ends up with a path ending in seat1/tmp/.
        s->tempFolder += u'/';
        return s;
    }

    QString pack(const QString& name, const PackageContent& content, const QByteArray& password) {
        const QString archive = dir.filePath(name);
        packWithWriter(content, password, archive);
        return archive;
    }

    // The defaults fit together: product 100 is in group 10, and the parts row pairs 100 with
    // itself, which gives one row in product_analogs.
    QString cataloguePackage(
        const QString& name, const QString& date,
        const QStringList& products = {"|100|10|ABC-100|SC|Поршень|Поршень|1|12.5|0|1|76 мм|"},
        const QStringList& parts = {"|100|100"}, const QString& setup = "|||") {
        return pack(name,
                    {{"DATA/units", {"|1|шт"}},
                     {"DATA/groups", {"|10|-1|Двигатель"}},
                     {"DATA/products", products},
                     {"DATA/parts", parts},
                     {"DATA/info", {date, "4"}},
                     {"DATA/setup", {setup}}},
                    build::CataloguePackagePassword);
    }

    // The row's 100 is the product of cataloguePackage's defaults, so import that package first.
    QString stockPackage(const QString& name, const QString& date) {
        return pack(name,
                    {{"nalquan", {"1|Склад|100|5"}}, {"infon", {date, "3"}}, {"setup", {"|||"}}},
                    build::StockPackagePassword);
    }

    // What the seats told the user so far, for a failure's report.
    std::string shownTexts() const {
        QStringList texts;
        for (const auto& [kind, text] : messages.shown)
            texts << text;
        return texts.join(" | ").toStdString();
    }

    // Declared before scope, which is built on it and is destroyed first.
    vendra::RecordedMessages messages;
    vendra::ScopedUserMessages scope{messages};
    FirebirdServer server{VENDRAFN_PLUGINS_CONFIG};
    QTemporaryDir dir;
    QString connection;
};

} // namespace vendra::test
