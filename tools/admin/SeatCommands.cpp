// add-seat: a Firebird user for one seat of an office, in the role of the seats' users.

#include "AdminCommand.h"
#include "db/CatalogueDb.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace vendra::admin {
namespace {

const QString SeatRole = QStringLiteral("VENDRA_SEAT");

// A user name goes into the statements as an identifier: letters, digits and "_" only.
bool isUserName(const QString& name) {
    static const QRegularExpression Valid(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,30}$"));
    return Valid.match(name).hasMatch();
}

QString newPassword() {
    static const QString Alphabet =
        QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    QString password;
    for (int i = 0; i < 20; ++i)
        password += Alphabet[QRandomGenerator::system()->bounded(Alphabet.size())];
    return password;
}

int addSeat(const QStringList& args) {
    if (args.size() != 2)
        return UsageError;
    const QString& connection = args[0];
    const QString name = args[1].toUpper();
    if (!isUserName(args[1])) {
        err() << "vendra-admin add-seat: \"" << args[1]
              << "\" is no user name (a letter, then up to 30 letters, digits or \"_\")\n";
        return UsageError;
    }
    const QString password = newPassword();
    db::CatalogueDb database;
    database.attach(adminConnection(connection));
    database.write([&](db::WriteWork& work) {
        work.execute(
            QStringLiteral("create user %1 password '%2' using plugin Srp").arg(name, password));
        work.execute(QStringLiteral("grant %1 to %2").arg(SeatRole, name));
    });
    out() << "Created the seat user " << name << " in the role " << SeatRole
          << ". The seat's configuration file (~/.config/vendra/vendra.ini; the program keeps "
             "it readable by its owner only) takes, with the server's name in DataBase:\n"
          << "[Connect]\n"
          << "DataBase=" << connection << "\n"
          << "SQLUserName=" << name << "\n"
          << "SQLPassword=" << password << "\n"
          << "SQLRoleName=" << SeatRole << "\n";
    return Success;
}

const AdminCommandRegistrar seat{
    {"add-seat", "CONNECTION NAME",
     "create the Firebird user of a seat (role " + SeatRole +
         ") and print its configuration; as SYSDBA, password in ISC_PASSWORD",
     addSeat}};

} // namespace
} // namespace vendra::admin
