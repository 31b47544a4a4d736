// Connection failures against a real Firebird server, started and stopped by the test.

#include "app/DataModule.h"
#include "app/IniFile.h"
#include "common/UserMessages.h"
#include "db/CatalogueSchema.h"
#include "support/CatalogueTemplate.h"
#include "support/FirebirdServer.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vendra;
using vendra::MessageKind;

namespace {

// Runs the data module's start-up connection in-process against a live server and checks which
// messages the user would get. The fixture prepares a catalogue copy and program paths; its
// start() makes one connection attempt, returns the recorded messages and leaves the outcome in
// two flags. The test takes one server through a wrong password, the right one and a stop, in that
// order, because each stage relies on the configuration file left by the one before.
const QString CannotConnect = QString::fromUtf8("Не могу подсоединиться к базе данных!");

class ServerConnect : public testing::Test {
protected:
    void SetUp() override {
        // Only the path matters here: no executable is put at that place.
        program = app::ProgramFiles::fromExecutable(dir.filePath("vendra"));
        database = dir.filePath("price.fdb");
        test::copyCatalogueTemplate(database);
    }

    // The flags are copied out because the data module ends with this call; each call overwrites
    // them, so check them before the next start.
    std::vector<std::pair<MessageKind, QString>> start(const QStringList& params) {
        vendra::RecordedMessages messages;
        vendra::ScopedUserMessages scope(messages);
        app::TDM dm(program, params);
        dm.DataBankCreate();
        connected = dm.database().isConnected();
        endRequested = dm.endRequested();
        return messages.shown;
    }

    // The line that names the configuration file, which names the database here.
    QString origin() const {
        return QString::fromUtf8("\n\rПодключение задано в файле ") + program.configFileName;
    }

    QTemporaryDir dir;
    app::ProgramFiles program;
    QString database;
    bool connected = false;
    bool endRequested = false;
};

} // namespace

TEST_F(ServerConnect, ServerCredentialsWrongOrRightAndServerStopped) {
    test::FirebirdServer server;
    ASSERT_TRUE(server.isRunning());
    {
        app::IniFile ini(program.configFileName);
        ini.writeString("Connect", "DataBase", server.connectionTo(database));
        ini.writeString("Connect", "SQLPassword", "wrongpass");
        // The same failure is tried twice: plain start-up gives one message, and /TM adds a second
        // with the technical text.
        for (const bool tm : {false, true}) {
            const auto shown = start(tm ? QStringList{"/TM"} : QStringList{});
            EXPECT_FALSE(connected);
            EXPECT_TRUE(endRequested);
            // Stops the test here on a wrong count, since the indexing below needs these entries.
            ASSERT_EQ(shown.size(), tm ? 2u : 1u);
            // The file that gave the user is the one that names the database here.
            EXPECT_EQ(shown[0],
                      std::pair(MessageKind::Warning,
                                CannotConnect +
                                    QString::fromUtf8("\n\rСервер не принял имя пользователя "
                                                      "или пароль (они заданы в файле ") +
                                    program.configFileName + ")" + origin()));
            if (tm) {
                EXPECT_TRUE(shown[1].second.contains("password"));
            }
        }
        app::IniFile(program.configFileName)
            .writeString("Connect", "SQLPassword", test::FirebirdServer::sysdbaPassword());
        EXPECT_TRUE(start({}).empty());
        EXPECT_TRUE(connected);
    }
    // The right password is still in the file, so the stopped server is what makes the next
    // attempt fail.
    ASSERT_TRUE(server.stop()) << "the server still answers on " << server.port();
    const auto shown = start({"/TM"});
    EXPECT_FALSE(connected);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].second,
              CannotConnect + QString::fromUtf8("\n\rВозможно остановлен сервер") + origin());
    EXPECT_TRUE(shown[1].second.contains("127.0.0.1"));
}
