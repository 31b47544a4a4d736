// add-seat, reset-seat and remove-seat: the Firebird users of an office's seats, in the role of
// the seats' users, and the seats' configuration files.

#include "AdminCommand.h"
#include "app/BuildSettings.h"
#include "app/FileIo.h"
#include "app/IniFile.h"
#include "app/ProgramLocation.h"
#include "app/ProtectedText.h"
#include "db/CatalogueDb.h"
#include "db/FbError.h"
#include "db/Statement.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <optional>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vendra::admin {
namespace {

const QString SeatRole = QStringLiteral("VENDRA_SEAT");
const QString Connect = QStringLiteral("Connect");

// A user name goes into the statements as an identifier: letters, digits and "_" only.
bool isUserName(const QString& name) {
    // One letter and up to 30 more characters: a name of 31 letters fits, one of 32 does not. A
    // digit or "_" cannot come first.
    static const QRegularExpression Valid(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,30}$"));
    return Valid.match(name).hasMatch();
}

// Draws 20 characters from the system's random generator. The alphabet leaves out I, O, l, 0 and
// 1, which are easily misread when copied by hand. It also has no quote character, which matters
// because addSeat puts the password between single quotes in the SQL text.
QString newPassword() {
    static const QString Alphabet =
        QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    QString password;
    for (int i = 0; i < 20; ++i)
        password += Alphabet[QRandomGenerator::system()->bounded(Alphabet.size())];
    return password;
}

// The Linux user whose configuration file a command writes.
struct SeatAccount {
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
    QString configFile; // <config folder>/vendra/vendra.ini
};

// The account of `name`: its configuration folder is the one the program finds when that user
// starts it, $XDG_CONFIG_HOME or ~/.config for the user running this command, ~/.config of
// its home for any other user.
std::optional<SeatAccount> seatAccount(const QString& name) {
    const passwd* entry = ::getpwnam(name.toLocal8Bit().constData());
    if (!entry)
        return std::nullopt;
    SeatAccount account{name, entry->pw_uid, entry->pw_gid, {}};
    const QString folder =
        entry->pw_uid == ::geteuid()
            ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            : QFile::decodeName(entry->pw_dir) + QStringLiteral("/.config");
    account.configFile = folder + u'/' + QLatin1String(app::InstalledName) + u'/' +
                         QLatin1String(app::InstalledName) + QStringLiteral(".ini");
    return account;
}

// Writes the seat's [Connect] keys, the credentials in protected form, into its file, which
// stays readable by its owner only; the other keys of an existing file stay as they were.
void writeSeatKeys(const QString& path, const QString& connection, const QString& user,
                   const QString& password) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw app::FileError(QStringLiteral("Cannot create the folder %1").arg(folder));
    app::IniFile ini(path);
    const auto& keys = build::CredentialKeys;
    ini.writeString(Connect, QStringLiteral("DataBase"), connection);
    ini.writeBytes(Connect, QStringLiteral("SQLUserName"),
                   app::ProtectValue(user.toLatin1(), keys.sqlUserName));
    ini.writeBytes(Connect, QStringLiteral("SQLPassword"),
                   app::ProtectValue(password.toLatin1(), keys.sqlPassword));
    ini.writeBytes(Connect, QStringLiteral("SQLRoleName"),
                   app::ProtectValue(SeatRole.toLatin1(), keys.sqlRoleName));
    app::KeepToOwner(path);
}

// The file is written with the seat account's own rights, in a child process that takes its
// identity when this command runs as root: the file and any folder made for it are the
// account's (folders 0700, the file 0600), and a link that the account laid in its folder
// leads nowhere the account could not write itself. Returns whether the file was written.
bool writeSeatConfiguration(const SeatAccount& account, const QString& connection,
                            const QString& user, const QString& password) {
    if (account.uid == ::geteuid()) {
        const mode_t previous = ::umask(077);
        try {
            writeSeatKeys(account.configFile, connection, user, password);
        } catch (const std::exception& e) {
            ::umask(previous);
            err() << "vendra-admin: " << e.what() << "\n";
            return false;
        }
        ::umask(previous);
        return true;
    }
    out().flush();
    err().flush();
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        int code = 1;
        if (::setgroups(0, nullptr) == 0 && ::setgid(account.gid) == 0 &&
            ::setuid(account.uid) == 0) {
            ::umask(077);
            try {
                writeSeatKeys(account.configFile, connection, user, password);
                code = 0;
            } catch (const std::exception& e) {
                err() << "vendra-admin: " << e.what() << "\n";
                err().flush();
            }
        }
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool serverHasUser(db::CatalogueDb& database, const QString& name) {
    db::Statement select(database.readTransaction(),
                         QStringLiteral("select count(*) from sec$users where sec$user_name = ?"));
    select.setParam(0, name);
    select.execute();
    select.fetch();
    return select.value(0).toInt64() > 0;
}

// The arguments shared by the commands: CONNECTION NAME [LINUX-USER].
struct SeatArgs {
    QString connection;
    QString name; // the Firebird user, in capitals
    std::optional<SeatAccount> account;
};

std::optional<SeatArgs> seatArgs(const QString& command, const QStringList& args) {
    if (args.size() != 2 && args.size() != 3)
        return std::nullopt;
    if (!isUserName(args[1])) {
        err() << "vendra-admin " << command << ": \"" << args[1]
              << "\" is no user name (a letter, then up to 30 letters, digits or \"_\")\n";
        return std::nullopt;
    }
    SeatArgs parsed{args[0], args[1].toUpper(), std::nullopt};
    if (args.size() == 3) {
        parsed.account = seatAccount(args[2]);
        if (!parsed.account) {
            err() << "vendra-admin " << command << ": \"" << args[2]
                  << "\" is no user of this machine\n";
            return std::nullopt;
        }
    }
    return parsed;
}

// The seat's new password: into the account's configuration file, or printed as the section
// of it for a hand edit. Returns the exit code.
int handOver(const SeatArgs& seat, const QString& password) {
    if (seat.account) {
        if (!writeSeatConfiguration(*seat.account, seat.connection, seat.name, password)) {
            err() << "vendra-admin: cannot write " << seat.account->configFile << " as "
                  << seat.account->name << "; the seat's password is not shown\n";
            return Failure;
        }
        out() << "Wrote the seat's connection to " << seat.account->configFile << " (owned by "
              << seat.account->name << ", readable by it only)\n";
        return Success;
    }
    out() << "The seat's configuration file (~/.config/vendra/vendra.ini; the program keeps "
             "it readable by its owner only) takes, with the server's name in DataBase:\n"
          << "[Connect]\n"
          << "DataBase=" << seat.connection << "\n"
          << "SQLUserName=" << seat.name << "\n"
          << "SQLPassword=" << password << "\n"
          << "SQLRoleName=" << SeatRole << "\n";
    return Success;
}

int addSeat(const QStringList& args) {
    const auto seat = seatArgs(QStringLiteral("add-seat"), args);
    if (!seat)
        return UsageError;
    db::CatalogueDb database;
    database.attach(adminConnection(seat->connection));
    // A user of the server may have seats in several catalogues: one that exists keeps its
    // password and gets the role of this catalogue.
    if (serverHasUser(database, seat->name)) {
        database.execute(QStringLiteral("grant %1 to %2").arg(SeatRole, seat->name));
        out() << "The user " << seat->name << " exists on the server and keeps its password; "
              << "it now has the role " << SeatRole << " in this catalogue too (reset-seat "
              << "gives it a new password)\n";
        return Success;
    }
    const QString password = newPassword();
    database.write([&](db::WriteWork& work) {
        work.execute(QStringLiteral("create user %1 password '%2' using plugin Srp")
                         .arg(seat->name, password));
        work.execute(QStringLiteral("grant %1 to %2").arg(SeatRole, seat->name));
    });
    const int handedOver = handOver(*seat, password);
    if (handedOver != Success) {
        // A user whose password nobody has is of no use: it goes again.
        database.execute(QStringLiteral("drop user %1 using plugin Srp").arg(seat->name));
        return handedOver;
    }
    out() << "Created the seat user " << seat->name << " in the role " << SeatRole << ".\n";
    return Success;
}

int resetSeat(const QStringList& args) {
    const auto seat = seatArgs(QStringLiteral("reset-seat"), args);
    if (!seat)
        return UsageError;
    db::CatalogueDb database;
    database.attach(adminConnection(seat->connection));
    if (!serverHasUser(database, seat->name)) {
        err() << "vendra-admin reset-seat: the server has no user " << seat->name << "\n";
        return Refused;
    }
    const QString password = newPassword();
    database.execute(
        QStringLiteral("alter user %1 password '%2' using plugin Srp").arg(seat->name, password));
    out() << "The seat user " << seat->name << " has a new password.\n";
    return handOver(*seat, password);
}

// remove-seat CONNECTION NAME [--keep-user]: the user loses the role in this catalogue and,
// unless it keeps seats in other catalogues (--keep-user), is removed from the server.
int removeSeat(const QStringList& args) {
    QStringList rest = args;
    const bool keepUser = rest.removeAll(QStringLiteral("--keep-user")) > 0;
    if (rest.size() != 2)
        return UsageError;
    const auto seat = seatArgs(QStringLiteral("remove-seat"), rest);
    if (!seat)
        return UsageError;
    db::CatalogueDb database;
    database.attach(adminConnection(seat->connection));
    if (!serverHasUser(database, seat->name)) {
        err() << "vendra-admin remove-seat: the server has no user " << seat->name << "\n";
        return Refused;
    }
    database.write([&](db::WriteWork& work) {
        work.execute(QStringLiteral("revoke %1 from %2").arg(SeatRole, seat->name));
        if (!keepUser)
            work.execute(QStringLiteral("drop user %1 using plugin Srp").arg(seat->name));
    });
    out() << "The user " << seat->name << (keepUser ? " keeps" : " lost")
          << " its account on the server and has no seat in this catalogue any more\n";
    return Success;
}

const AdminCommandRegistrar add{
    {"add-seat", "CONNECTION NAME [LINUX-USER]",
     "create the Firebird user of a seat (role " + SeatRole +
         ") and write its connection into LINUX-USER's configuration file, or print it; an "
         "existing user gets the role of this catalogue; as SYSDBA, password in ISC_PASSWORD",
     addSeat}};
const AdminCommandRegistrar reset{
    {"reset-seat", "CONNECTION NAME [LINUX-USER]",
     "give a seat's user a new password, written or printed as by add-seat", resetSeat}};
const AdminCommandRegistrar remove{
    {"remove-seat", "CONNECTION NAME [--keep-user]",
     "take the seat out of the catalogue and its user off the server (--keep-user: a user "
     "with seats in other catalogues stays)",
     removeSeat}};

} // namespace
} // namespace vendra::admin
