/*
 * Turns the configuration file, the environment and the command line into the values a connection
 * needs. ReadConnectSettings reads the file and may also write to it, so its IniFile must be
 * writable. The database name it returns is only the configured one: DatabaseName then takes that
 * name as its configured argument and settles the final choice. ReadProxySettings works on its own
 * section and depends on neither.
 */
#include "ConnectSettings.h"

#include "app/BuildSettings.h"
#include "app/CmdLine.h"
#include "app/FileIo.h"
#include "app/ProtectedText.h"
#include "db/Connection.h"

namespace vendra::app {
namespace {

const QString Connect = QStringLiteral("Connect");
const QString InternetConnect = QStringLiteral("InternetConnect");
const QString RoleName = QStringLiteral("SQLRoleName");

} // namespace

ConnectSettings ReadConnectSettings(IniFile& ini) {
    const auto& keys = build::CredentialKeys;
    ConnectSettings settings;
    settings.dontClearSqlSource = ini.readInteger(QStringLiteral("ProgramSettings"),
                                                  QStringLiteral("psDontClearSQLSource"), 0) != 0;
    // A missing key reads as -1, which fails the range test below, so the default of 700 stays. 0
    // and 10000 are accepted, while 10001 is ignored rather than clamped.
    const int pause =
        ini.readInteger(QStringLiteral("ProgramSettings"), QStringLiteral("TypeAheadPause"), -1);
    if (pause >= 0 && pause <= ConnectSettings::LongestTypeAheadPauseMs)
        settings.typeAheadPauseMs = pause;
    if (!ini.hasKey(Connect, RoleName))
        ini.writeBytes(Connect, RoleName, QByteArray());
    // Where the files name no user or no password, ISC_USER and ISC_PASSWORD do, as for
    // Firebird's own tools, and stay the environment's (no file keeps them); else the
    // built-in ones, which the file keeps.
    const db::EnvironmentCredentials environment = db::environmentCredentials();
    const auto credential = [&](const QString& key, const QString& fromEnvironment,
                                const QString& builtIn, const KeySet& keySet) {
        // The test is for the key, not its value: a key that is present but empty still wins over
        // the environment. Returning here bypasses ReadProtectedKey, which keeps the environment's
        // value out of the file.
        if (!ini.hasKey(Connect, key) && !fromEnvironment.isEmpty())
            return fromEnvironment;
        return ReadProtectedKey(ini, Connect, key, builtIn, keySet);
    };
    settings.userName = credential(QStringLiteral("SQLUserName"), environment.user,
                                   QStringLiteral("sysdba"), keys.sqlUserName);
    // Resolved separately from the user name, so the file may supply one and the environment the
    // other.
    settings.password =
        credential(QStringLiteral("SQLPassword"), environment.password,
                   QString::fromLatin1(build::DefaultSqlPassword), keys.sqlPassword);
    settings.roleName = ReadProtectedKey(ini, Connect, RoleName, QString(), keys.sqlRoleName);
    settings.dataBase = ini.readString(Connect, QStringLiteral("DataBase"), QString());
    settings.dataBaseFile = ini.fileWithKey(Connect, QStringLiteral("DataBase"));
    // Stays empty when the user name came from the environment, since no file then holds the key.
    settings.userFile = ini.fileWithKey(Connect, QStringLiteral("SQLUserName"));
    // The file holds the credentials (in protected form, which anyone could unscramble):
    // for the eyes of its owner only.
    if (!ini.path().isEmpty())
        KeepToOwner(ini.path());
    return settings;
}

ProxySettings ReadProxySettings(IniFile& ini) {
    ProxySettings settings;
    settings.host = ini.readString(InternetConnect, QStringLiteral("Proxy"), QString());
    settings.port =
        ini.readString(InternetConnect, QStringLiteral("ProxyPort"), QStringLiteral("80"));
    settings.userName = ini.readString(InternetConnect, QStringLiteral("ProxyUsername"), QString());
    settings.password = ReadProtectedKey(ini, InternetConnect, QStringLiteral("ProxyPassword"),
                                         QString(), build::CredentialKeys.proxyPassword);
    return settings;
}

QString DatabaseName(const QStringList& params, const QString& configured,
                     const ProgramFiles& program) {
    // With "/DATABASE=" and a configured "a.fdb", the empty switch value replaces "a.fdb", and the
    // result is the program's default database.
    const QString database = HasCmdLineParam(params, QStringLiteral("DATABASE"))
                                 ? GetCmdLineParamValue(params, QStringLiteral("DATABASE"))
                                 : configured;
    return database.isEmpty() ? program.defaultDatabase() : database;
}

} // namespace vendra::app
