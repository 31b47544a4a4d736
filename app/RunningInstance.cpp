#include "app/RunningInstance.h"

#include "app/ConnectSettings.h"
#include "app/ProgramFiles.h"
#include "db/DatabaseName.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace vendra::app {
namespace {

constexpr char ComeForward[] = "come forward\n";

// The lock and the socket of a catalogue: in the runtime folder, which Qt makes the user's
// own (0700) when the session does not provide one. A hash keeps the socket's path short.
QString instanceBase(const QString& catalogueKey) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    const QByteArray hash =
        QCryptographicHash::hash(catalogueKey.toUtf8(), QCryptographicHash::Sha256).toHex();
    return folder + QStringLiteral("/vendra-") + QString::fromLatin1(hash.left(24));
}

// Asks the running program to come forward; true when it answered the call. The holder of
// the lock may still be starting, so the socket gets a moment to appear.
bool askToComeForward(const QString& socketName) {
    const QDeadlineTimer deadline(3000);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketName);
        if (socket.waitForConnected(500)) {
            socket.write(ComeForward);
            socket.waitForBytesWritten(500);
            socket.disconnectFromServer();
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

} // namespace

QString RunningInstance::catalogueKey(const ProgramFiles& program, const QStringList& params) {
    QString configured;
    try {
        configured = program.openConfiguration().readString(QStringLiteral("Connect"),
                                                            QStringLiteral("DataBase"), QString());
    } catch (const std::exception&) {
        // The start-up reads the file again and tells what is wrong with it.
    }
    const QString database = DatabaseName(params, configured, program);
    // A file opened in-process is known by its absolute path, however it was given; a
    // server's catalogue stays as written.
    const db::DatabaseName name = db::DatabaseName::parse(database);
    return name.inProcess() ? QFileInfo(name.path).absoluteFilePath() : database;
}

std::unique_ptr<RunningInstance> RunningInstance::claim(const QString& catalogueKey) {
    const QString base = instanceBase(catalogueKey);
    // Without a private runtime folder there is no safe place for the guard: run unguarded.
    if (base.isEmpty())
        return std::unique_ptr<RunningInstance>(new RunningInstance(nullptr, {}));
    auto lock = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
    // A lock left by a process that died is taken over.
    lock->setStaleLockTime(0);
    const QString socketName = base + QStringLiteral(".socket");
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError) {
            askToComeForward(socketName);
            return nullptr;
        }
        // The runtime folder cannot hold a lock: run without the guard rather than not at all.
        return std::unique_ptr<RunningInstance>(new RunningInstance(nullptr, socketName));
    }
    return std::unique_ptr<RunningInstance>(new RunningInstance(std::move(lock), socketName));
}

RunningInstance::RunningInstance(std::unique_ptr<QLockFile> lock, const QString& socketName)
    : lock_(std::move(lock)) {
    if (!lock_)
        return;
    // Holding the lock, any socket of that name is a dead program's.
    QLocalServer::removeServer(socketName);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* caller = server_.nextPendingConnection()) {
            connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
            connect(caller, &QLocalSocket::readyRead, this, [this, caller] {
                while (caller->canReadLine())
                    if (caller->readLine() == ComeForward)
                        emit comeForwardAsked();
            });
        }
    });
    server_.listen(socketName);
}

RunningInstance::~RunningInstance() = default;

} // namespace vendra::app
