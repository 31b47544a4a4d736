#include "ui/support/FileOpener.h"

#include "common/SourceText.h"
#include "common/UserMessages.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

namespace vendra::ui {
namespace {

// How long xdg-open gets to say that it found nothing; a viewer that is still starting by
// then counts as opened.
constexpr int OpenerWaitMs = 3000;

} // namespace

bool OpenInDesktop(const QString& path) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    // Owned by the application while a viewer in the foreground keeps it running.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(opener, {path});
    if (!process->waitForStarted(OpenerWaitMs)) {
        delete process;
        return false;
    }
    if (process->waitForFinished(OpenerWaitMs)) {
        const bool opened =
            process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        delete process;
        return opened;
    }
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return true;
}

bool OpenOrTellWhere(const QString& path, const QString& notOpened) {
    if (OpenInDesktop(path))
        return true;
    if (userMessages().askYesNo(notOpened + text("\n\nСкопировать путь к файлу в буфер обмена?")))
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(QDir::toNativeSeparators(path));
    return false;
}

} // namespace vendra::ui
