#include "UpgradeStep.h"

#include "CatalogueDb.h"
#include "FbError.h"
#include "ScriptRunner.h"
#include "SearchIndex.h"
#include "Statement.h"
#include "Transaction.h"
#include "Win1251.h"
#include "common/UserMessages.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <exception>
#include <optional>
#include <stdexcept>
#include <tuple>

namespace vendra::db {

namespace {

const QString ScriptFileName = QStringLiteral("upd.def");
const QString ServiceLogName = QStringLiteral("service.log");
// Named without a folder: written in the process's current folder.
const QString ErrorFileName = QStringLiteral("upd_error.log");

const QString VersionMarker = QStringLiteral("%VERSION-ID");
const QString EndMarker = QStringLiteral("%D.O.A.");
const QString CommentMarker = QStringLiteral("%%");

const QString MissingScriptLog = QStringLiteral(
    "Не найден файл обновления базы данных upd.def в каталоге программы! Работа программы "
    "прервана!");
const QString MissingScriptBox = QStringLiteral(
    "'Не найден файл обновления базы данных upd.def в каталоге программы!\r\nРабота программы "
    "прервана!'");
const QString SuccessLog = QStringLiteral(
    "Обновление базы данных программы с версии %1 на версию %2 произведено успешно.");
const QString FailureLog =
    QStringLiteral("Ошибка обновления базы данных программы с версии %1 на версию %2. "
                   "Подробности в файле upd_error.log");
const QString FailureBox = QStringLiteral(
    "ВНИМАНИЕ! Ошибка обновления базы данных программы.\n\rПодробности в файле upd_error.log.");

const QString VersionQuery =
    QStringLiteral("select vmajor,vminor,vbuild from updater$program_version");
const QString VersionStatement =
    QStringLiteral("UPDATE UPDATER$PROGRAM_VERSION SET VMAJOR=%1,VMINOR=%2,VBUILD=%3 WHERE "
                   "VMAJOR=%4 AND VMINOR=%5 AND VBUILD=%6;");

struct PendingBlock {
    VersionBlock version;
    QStringList lines;
};

VersionBlock makeVersion(int major, int minor, int build) {
    return {major, minor, build,
            QString::number(major) + QString::number(minor) + QString::number(build)};
}

bool parseNumber(QStringView text, int& number) {
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    bool ok = false;
    number = text.toInt(&ok);
    return ok;
}

void writeLines(const QString& path, QIODevice::OpenMode mode, const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += toWin1251(line) + '\n';
    QFile file(path);
    if (!file.open(mode | QIODevice::WriteOnly | QIODevice::Text) ||
        file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error(QStringLiteral("Cannot write the file %1: %2")
                                     .arg(path, file.errorString())
                                     .toStdString());
}

bool isMarkerLine(const QString& line) {
    return line.contains(VersionMarker, Qt::CaseInsensitive) ||
           line.contains(EndMarker, Qt::CaseInsensitive);
}

// The lines from `first` up to the next marker line. The file's last line is never taken
// after the first one, so a last block without the end marker loses its last line.
QStringList blockLines(const QStringList& lines, qsizetype first) {
    QStringList block;
    for (qsizetype i = first; i < lines.size(); ++i) {
        block.append(lines[i]);
        if (i + 1 >= lines.size() - 1 || isMarkerLine(lines[i + 1]))
            break;
    }
    return block;
}

// The first block newer than `current`. A version line that does not parse leaves the
// previous block's version in place, so its own block is passed over.
std::optional<PendingBlock> findNewerBlock(QStringList lines, const VersionBlock& current) {
    for (QString& line : lines)
        if (line.contains(CommentMarker))
            line.clear();
    VersionBlock block;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(VersionMarker, Qt::CaseInsensitive) &&
            ParseVersionLine(lines[i], block) && block.isNewerThan(current))
            return PendingBlock{block, blockLines(lines, i + 1)};
    }
    return std::nullopt;
}

VersionBlock readCurrentVersion(Transaction& transaction) {
    Statement query(transaction, VersionQuery);
    query.execute();
    if (!query.fetch())
        throw FbError(QStringLiteral("The table UPDATER$PROGRAM_VERSION holds no version row."));
    return makeVersion(query.value(0).toInt(), query.value(1).toInt(), query.value(2).toInt());
}

bool hasSearchIndex(Transaction& transaction) {
    Statement query(transaction, QStringLiteral("select 1 from rdb$relations where "
                                                "rdb$relation_name = 'SEARCH_QUEUE'"));
    query.execute();
    return query.fetch();
}

// Runs the script in one write of the database's owner. On failure everything since the
// last COMMIT of the script is rolled back and the error text is returned: the server's, with
// the failing statement, or the runner's for a script it cannot split, which must not count
// as applied.
std::optional<QString> runScript(const QString& script, CatalogueDb& database) {
    QString error;
    if (!ScriptRunner::validate(script, &error))
        return error;
    try {
        // Firebird does much of the DDL work, and finds its errors, at the commit that ends
        // the write: it belongs to the run.
        database.write([&](WriteWork& work) {
            ScriptRunner::run(script, work);
            // The block that makes the word index leaves it empty: the program gives it every
            // product in the same write, since the terms' stems come from its stemmer.
            if (hasSearchIndex(work.transaction()))
                updateSearchIndex(work.transaction());
        });
        return std::nullopt;
    } catch (const FbError& e) {
        return e.text();
    }
}

// The block's statements followed by the one that records its version.
QStringList blockScript(const PendingBlock& block, const VersionBlock& current) {
    const VersionBlock& target = block.version;
    return block.lines + QStringList{VersionStatement.arg(target.major)
                                         .arg(target.minor)
                                         .arg(target.build)
                                         .arg(current.major)
                                         .arg(current.minor)
                                         .arg(current.build)};
}

// Shows the box and requests the end of the program even when a file cannot be written;
// the file's error then travels on to the start-up.
template <typename WriteFiles>
void endStartup(UpgradeEnvironment& environment, MessageKind kind, const QString& box,
                WriteFiles writeFiles) {
    std::exception_ptr fileError;
    try {
        writeFiles();
    } catch (const std::exception&) {
        fileError = std::current_exception();
    }
    userMessages().show(kind, box);
    environment.abortStartup();
    if (fileError)
        std::rethrow_exception(fileError);
}

int applyNewerBlock(UpgradeEnvironment& environment, const VersionBlock& current,
                    const QString& scriptPath, const QString& logPath) {
    const std::optional<PendingBlock> block =
        findNewerBlock(environment.loadScript(scriptPath), current);
    if (!block)
        return 0;
    const VersionBlock& target = block->version;
    const QStringList script = blockScript(*block, current);
    // No "update rdb$procedures set rdb$procedure_source = null;" follows, whatever
    // dontClearSqlSource() says. Firebird 3 keeps system tables read-only and lets that
    // update through only for rows whose source it really turns from a text into null: one
    // procedure without source (every one, after the first upgrade) fails the statement and
    // with it every block. The script, and so the error file, holds only what was run.
    const std::optional<QString> error = runScript(script.join(u'\n'), environment.database());
    if (!error) {
        AppendLogLine(logPath, SuccessLog.arg(current.text, target.text));
        return 1;
    }
    endStartup(environment, MessageKind::Warning, FailureBox, [&] {
        writeLines(ErrorFileName, QIODevice::Truncate, script + QStringList{QString(), *error});
        AppendLogLine(logPath, FailureLog.arg(current.text, target.text));
    });
    return -1;
}

} // namespace

bool VersionBlock::isNewerThan(const VersionBlock& other) const {
    return std::tie(major, minor, build) > std::tie(other.major, other.minor, other.build);
}

bool ParseVersionLine(const QString& line, VersionBlock& block) {
    QStringView rest(line);
    rest = rest.mid(rest.indexOf(u' ') + 1); // the marker
    int numbers[3];
    for (int& number : numbers) {
        const qsizetype space = rest.indexOf(u' ');
        if (space < 0 || !parseNumber(rest.left(space), number))
            return false;
        rest = rest.mid(space + 1);
    }
    block = makeVersion(numbers[0], numbers[1], numbers[2]);
    return true;
}

void AppendLogLine(const QString& path, const QString& message) {
    QString line;
    if (!message.isEmpty()) {
        const QDateTime now = QDateTime::currentDateTime();
        const QLocale locale = QLocale::system();
        line = locale.toString(now.date(), QLocale::ShortFormat) + u' ' +
               locale.toString(now.time(), QLocale::LongFormat) + u' ' + message;
    }
    writeLines(path, QIODevice::Append, {line});
}

int UpgradeStep(UpgradeEnvironment& environment) {
    const QString scriptPath = environment.scriptFolder() + ScriptFileName;
    const QString logPath = environment.logFolder() + ServiceLogName;
    if (!QFileInfo::exists(scriptPath)) {
        endStartup(environment, MessageKind::Error, MissingScriptBox,
                   [&] { AppendLogLine(logPath, MissingScriptLog); });
        return -1;
    }
    const VersionBlock current = readCurrentVersion(environment.database().readTransaction());
    int result = 0;
    try {
        result = applyNewerBlock(environment, current, scriptPath, logPath);
    } catch (...) {
        // The step's own failure is the one reported; a failing reconnect must not hide it.
        try {
            environment.reconnect();
        } catch (...) {
        }
        throw;
    }
    environment.reconnect();
    return result;
}

void ApplyEveryBlock(CatalogueDb& database, const QStringList& lines) {
    VersionBlock current = readCurrentVersion(database.readTransaction());
    while (const std::optional<PendingBlock> block = findNewerBlock(lines, current)) {
        if (const std::optional<QString> error =
                runScript(blockScript(*block, current).join(u'\n'), database))
            throw FbError(QStringLiteral("The upgrade block %1.%2.%3 failed: %4")
                              .arg(block->version.major)
                              .arg(block->version.minor)
                              .arg(block->version.build)
                              .arg(*error));
        current = block->version;
    }
}

VersionBlock NewestBlock(const QStringList& lines) {
    VersionBlock newest;
    for (const QString& line : lines) {
        VersionBlock block;
        if (line.startsWith(VersionMarker, Qt::CaseInsensitive) && ParseVersionLine(line, block) &&
            block.isNewerThan(newest))
            newest = block;
    }
    return newest;
}

} // namespace vendra::db
