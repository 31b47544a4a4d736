#pragma once

#include "app/IniFile.h"
#include "app/ProgramFiles.h"

#include <QString>
#include <QStringList>

namespace vendra::app {

// What the configuration file says about the connection. Reading it protects the stored
// credentials: plain values are written back in protected form, and a missing
// Connect/SQLRoleName is written back as an empty value. The file is then made readable and
// writable by its owner only.
struct ConnectSettings {
    QString userName;
    QString password;
    QString roleName;
    QString dataBase;     // Connect/DataBase as written; empty when missing
    QString dataBaseFile; // the file that holds Connect/DataBase; empty when none does
    QString userFile;     // the file that holds Connect/SQLUserName; empty when none does
    bool dontClearSqlSource = false;
    // The type-ahead's pause after the last key before it searches (ProgramSettings/
    // TypeAheadPause, milliseconds).
    int typeAheadPauseMs = DefaultTypeAheadPauseMs;
    static constexpr int DefaultTypeAheadPauseMs = 700;
    static constexpr int LongestTypeAheadPauseMs = 10000;
};
ConnectSettings ReadConnectSettings(IniFile& ini);

// The proxy of the update download, from the section InternetConnect.
struct ProxySettings {
    QString host; // empty: no proxy
    QString port;
    QString userName;
    QString password;
};
ProxySettings ReadProxySettings(IniFile& ini);

// The database to connect to: the DATABASE switch when given (even with an empty value),
// otherwise the configured name; when that is empty, the database beside the program.
QString DatabaseName(const QStringList& params, const QString& configured,
                     const ProgramFiles& program);

} // namespace vendra::app
