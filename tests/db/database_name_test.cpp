/*
 * Runs a table of connection strings through DatabaseName::parse and compares the host, the path
 * and the local file each one yields.
 */
#include "db/DatabaseName.h"

#include <QDir>
#include <gtest/gtest.h>

using vendra::db::DatabaseName;

TEST(DatabaseName, TellsInProcessLocalAndRemoteNamesApart) {
    const QString here = QDir::currentPath();
    struct Case {
        QString database;
        QString host;
        QString path;
        // True just where no host is given, even for an empty string; localhost still goes through
        // a server.
        bool inProcess;
        // Empty when the file is not known to be on this machine. Relative names without a host
        // are resolved against the current directory.
        QString localFile;
    };
    // A colon after a slash belongs to the path, as in /srv/a:b. Otherwise the first colon outside
    // brackets ends the host, so server:c:\data keeps its drive letter, and a port after the host
    // is dropped.
    const Case cases[] = {
        {"/srv/db/price.fdb", "", "/srv/db/price.fdb", true, "/srv/db/price.fdb"},
        {"DB/price.fdb", "", "DB/price.fdb", true, here + "/DB/price.fdb"},
        {"price.fdb", "", "price.fdb", true, here + "/price.fdb"},
        {"/srv/a:b/price.fdb", "", "/srv/a:b/price.fdb", true, "/srv/a:b/price.fdb"},
        {"localhost:/srv/db/price.fdb", "localhost", "/srv/db/price.fdb", false,
         "/srv/db/price.fdb"},
        {"LOCALHOST:/SRV/DB/PRICE.FDB", "LOCALHOST", "/SRV/DB/PRICE.FDB", false,
         "/SRV/DB/PRICE.FDB"},
        {"127.0.0.1/3051:/srv/db/price.fdb", "127.0.0.1", "/srv/db/price.fdb", false,
         "/srv/db/price.fdb"},
        {"[::1]/3051:/srv/db/price.fdb", "::1", "/srv/db/price.fdb", false, "/srv/db/price.fdb"},
        {"localhost:price", "localhost", "price", false, ""}, // the server's alias
        {"server:/srv/db/price.fdb", "server", "/srv/db/price.fdb", false, ""},
        {"10.0.0.5/3050:/srv/db/price.fdb", "10.0.0.5", "/srv/db/price.fdb", false, ""},
        {"server:c:\\data\\price.fdb", "server", "c:\\data\\price.fdb", false, ""},
        {"", "", "", true, ""},
    };
    for (const Case& c : cases) {
        const DatabaseName name = DatabaseName::parse(c.database);
        EXPECT_EQ(name.host, c.host) << c.database.toStdString();
        EXPECT_EQ(name.path, c.path) << c.database.toStdString();
        EXPECT_EQ(name.inProcess(), c.inProcess) << c.database.toStdString();
        EXPECT_EQ(name.localFile(), c.localFile) << c.database.toStdString();
    }
}
