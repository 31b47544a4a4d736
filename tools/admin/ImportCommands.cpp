// import-catalogue, import-stock and install-discount: the package imports of the program's
// window, run on a terminal against the database the program would use; search: the
// window's search on that database.

#include "AdminCommand.h"
#include "app/DataModule.h"
#include "app/ProgramLocation.h"
#include "common/UserMessages.h"
#include "db/SearchIndex.h"
#include "db/Statement.h"
#include "update/DiscountInstall.h"
#include "update/ImportRunFolder.h"
#include "update/PackageImport.h"
#include "update/PackageKind.h"
#include "update/PackageText.h"
#include "update/TempFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>

namespace vendra::admin {
namespace {

// The window's status panel, progress bar and message boxes on standard error. On a
// terminal a bar shows the record being imported. A step leaves one line with its last status
// text when it ends or when a message comes ("Warning: ..."), so a message follows the line
// that caused it.
class TerminalDisplay : public update::ImportProgress,
                        public update::StockView,
                        public vendra::UserMessages {
public:
    TerminalDisplay() : terminal_(::isatty(::fileno(stderr)) != 0) { sinceDraw_.start(); }
    ~TerminalDisplay() override { finishStep(); }

    // Empty, so that every step shows its completion text.
    QString statusText() const override { return {}; }
    void showStatus(const QString& text) override {
        status_ = text;
        stepOpen_ = true;
        if (sinceDraw_.elapsed() >= 100)
            draw();
    }
    void setProgressMax(int max) override {
        finishStep();
        max_ = max;
        position_ = 0;
        percent_ = -1;
        stepOpen_ = true;
    }
    void setProgressPosition(int position) override {
        position_ = position;
        // Only forward: a step sets the bar back to 0 before it takes the bar over.
        if (max_ > 0 && position_ * 100 / max_ > percent_)
            draw();
    }

    void reopenStockCards() override {}
    void showStockDate(const QString& text) override {
        finishStep();
        err() << text << "\n";
        err().flush();
    }
    void refreshCurrentProduct() override {}

    void show(vendra::MessageKind kind, const QString& text) override {
        finishStep();
        const char* label = kind == vendra::MessageKind::Error     ? "Error"
                            : kind == vendra::MessageKind::Warning ? "Warning"
                                                                   : "Information";
        err() << label << ": " << update::VisibleControls(text) << "\n";
        err().flush();
    }

private:
    void draw() {
        sinceDraw_.restart();
        if (!terminal_ || !stepOpen_)
            return;
        constexpr int Width = 30;
        percent_ = max_ > 0 ? std::clamp(position_ * 100 / max_, 0, 100) : 100;
        const int filled = percent_ * Width / 100;
        QString text = update::VisibleControls(status_);
        if (text.size() > 45)
            text = text.left(44) + QChar(0x2026);
        err() << "\r\033[K" << text.leftJustified(45) << " [" << QString(filled, u'#')
              << QString(Width - filled, u'.') << "] " << percent_ << "%";
        err().flush();
        drawn_ = true;
    }
    void finishStep() {
        if (!stepOpen_)
            return;
        if (drawn_)
            err() << "\r\033[K";
        drawn_ = false;
        err() << update::VisibleControls(status_) << "\n";
        err().flush();
        stepOpen_ = false;
    }

    const bool terminal_;
    QElapsedTimer sinceDraw_;
    QString status_;
    int max_ = 0;
    int position_ = 0;
    int percent_ = -1;
    bool stepOpen_ = false;
    bool drawn_ = false;
};

struct ImportArgs {
    QString database; // empty: the program's own configuration
    QString file;
};

// [--db CONNECTION] FILE, in either order; no value when the arguments do not fit.
std::optional<ImportArgs> parseArgs(const QStringList& args) {
    ImportArgs parsed;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--db") && i + 1 < args.size() && parsed.database.isEmpty())
            parsed.database = args[++i];
        else if (args[i].startsWith(QLatin1String("--")) || !parsed.file.isEmpty())
            return std::nullopt;
        else
            parsed.file = args[i];
    }
    if (parsed.file.isEmpty())
        return std::nullopt;
    return parsed;
}

// The data module as the program starts it: the files of a program "vendra" beside this
// tool (its configuration file among them), or, when --db is given, the DATABASE switch and
// no configuration file at all: the credentials are the program's defaults and nothing is
// written.
std::unique_ptr<app::TDM> startDataModule(const ImportArgs& args) {
    auto program =
        app::LocateProgramFiles(QCoreApplication::applicationDirPath() + QStringLiteral("/vendra"));
    QStringList params;
    if (!args.database.isEmpty()) {
        params << QStringLiteral("/DATABASE=") + args.database;
        program.configFileName.clear();
        program.defaultsFileName.clear();
    }
    auto dm = app::StartUp(program, params);
    if (!dm || !dm->sharedDatasetsOpen())
        return nullptr; // the start-up has said why
    return dm;
}

template <class Operation> int runImport(const QStringList& rawArgs, Operation operation) {
    const std::optional<ImportArgs> args = parseArgs(rawArgs);
    if (!args)
        return UsageError;
    TerminalDisplay display;
    vendra::ScopedUserMessages messages(display);
    const std::unique_ptr<app::TDM> dm = startDataModule(*args);
    if (!dm)
        return Failure;
    // A folder of this run's own below the user's, so that two runs at once (or a run beside
    // the program's window) never unpack into each other's files; what killed runs left
    // there goes first.
    const update::ImportRunFolder unpackFolder(update::PackageTempFolder());
    return operation(*dm, display, unpackFolder.path(), args->file);
}

// Tells why a package was refused (a setup file's refusal has shown the supplier's words).
int exitCode(TerminalDisplay& display, const update::PackageImporter& importer,
             update::PackageResult result) {
    const update::Failure& refusal = importer.refusal();
    if (refusal.failed() && refusal.kind != update::FailureKind::Refused)
        display.show(vendra::MessageKind::Warning, update::PlainText(refusal));
    return result == update::PackageResult::Imported && !importer.EndRequested ? Success : Refused;
}

// The discount package installs as the window's command does: with its refresh and its
// closing message.
int importKind(const update::PackageKind& kind, const QStringList& args) {
    return runImport(args, [&kind](app::TDM& dm, TerminalDisplay& display, const QString& temp,
                                   const QString& file) {
        if (&kind == &update::DiscountPackage()) {
            update::ImportContext context{update::catalogueDataOf(dm), display, temp};
            update::InstallDiscountPackage(context, file);
            return int{Success};
        }
        update::PackageImporter importer(update::catalogueDataOf(dm), display, temp, &display);
        return exitCode(display, importer, importer.ImportPackage(kind, file));
    });
}

// A command for each kind of package: "import a catalogue package", "install a discount
// package", with the refusal's exit code where the package can be refused.
const bool registered = [] {
    for (const update::PackageKind* kind : update::PackageKinds()) {
        const QString verb = kind->adminCommand.section(u'-', 0, 0);
        QString summary = QStringLiteral("%1 a %2 package").arg(verb, kind->id);
        if (!kind->infoMember.isEmpty() || !kind->setupMember.isEmpty())
            summary += QStringLiteral(" (exit 2: refused as stale or by the supplier)");
        AdminCommandRegistrar{
            {kind->adminCommand, QStringLiteral("[--db CONNECTION] FILE"), summary,
             [kind](const QStringList& args) { return importKind(*kind, args); }}};
    }
    return true;
}();

// [--db CONNECTION] [--limit N] TEXT: the hits in the window's order, one a line:
// ID_PRODUCT, the code and the name, separated by tabs. The words searched for instead,
// when the layout was switched or a letter corrected, go to standard error.
int searchCatalogue(const QStringList& rawArgs) {
    ImportArgs args;
    int limit = 0;
    QStringList words;
    for (qsizetype i = 0; i < rawArgs.size(); ++i) {
        if (rawArgs[i] == QLatin1String("--db") && i + 1 < rawArgs.size() &&
            args.database.isEmpty()) {
            args.database = rawArgs[++i];
        } else if (rawArgs[i] == QLatin1String("--limit") && i + 1 < rawArgs.size()) {
            bool ok = false;
            limit = rawArgs[++i].toInt(&ok);
            if (!ok || limit <= 0)
                return UsageError;
        } else if (rawArgs[i].startsWith(QLatin1String("--"))) {
            return UsageError;
        } else {
            words << rawArgs[i];
        }
    }
    if (words.isEmpty())
        return UsageError;
    TerminalDisplay display;
    vendra::ScopedUserMessages messages(display);
    const std::unique_ptr<app::TDM> dm = startDataModule(args);
    if (!dm)
        return Failure;
    db::Transaction& read = dm->database().readTransaction();
    const db::SearchHits hits = db::searchProducts(read, words.join(u' '), limit);
    if (!hits.searchedFor.isEmpty())
        err() << "Searched for: " << hits.searchedFor << "\n";
    db::Statement product(
        read, QStringLiteral("select name, fullname from products where id_product = ?"));
    for (const int id : hits.ids) {
        product.setParam(0, id);
        product.execute();
        if (product.fetch())
            out() << id << '\t' << product.value(0).toString() << '\t'
                  << product.value(1).toString() << "\n";
        product.close();
    }
    return Success;
}

const AdminCommandRegistrar search{
    {"search", "[--db CONNECTION] [--limit N] TEXT",
     "print the products the window's search finds, in its order: id, code, name",
     searchCatalogue}};

} // namespace
} // namespace vendra::admin
