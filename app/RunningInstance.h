#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace vendra::app {

struct ProgramFiles;

// One running program per user and catalogue. The first start holds a lock and listens on a
// local socket, both in the user's private runtime folder and named after the catalogue; a
// second start on the same catalogue asks the first to bring its window forward and ends.
// A start on another catalogue runs beside it.
class RunningInstance : public QObject {
    Q_OBJECT
public:
    // The catalogue a start with these parameters opens, as a key: the configured or given
    // connection, a local file by its absolute path.
    static QString catalogueKey(const ProgramFiles& program, const QStringList& params);

    // Claims the catalogue for this process. Returns nothing when another process of this user
    // holds it; that one has then been asked to come forward.
    static std::unique_ptr<RunningInstance> claim(const QString& catalogueKey);

    ~RunningInstance() override;

signals:
    // Another start on this catalogue asked for the running window.
    void comeForwardAsked();

private:
    RunningInstance(std::unique_ptr<QLockFile> lock, const QString& socketName);

    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};

} // namespace vendra::app
