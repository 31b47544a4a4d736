/*
 * Defines the supplier tool's commands and turns their text arguments into calls to the packing,
 * demo, manifest, site and order code. SupplierCommands builds one table, and each entry pairs its
 * help texts with a function that takes the arguments and an output stream. Those functions check
 * the command line first and throw UsageError when it is malformed, so the real work starts with
 * parsed values. The pack commands are derived from update::PackageKinds, while the others are
 * listed by hand.
 */
#include "SupplierCommands.h"

#include "DemoCatalogue.h"
#include "DemoFiles.h"
#include "OrderDesk.h"
#include "PackFiles.h"
#include "SupplierError.h"
#include "SupplierSite.h"
#include "app/BuildSettings.h"
#include "app/FileIo.h"
#include "db/Win1251.h"

#include <QDate>
#include <QDir>
#include <algorithm>
#include <limits>
#include <map>

namespace vendra::supplier {
namespace {

// Upper limit for --products; it also keeps the parsed 64-bit number within int for the cast in
// parseDemo.
constexpr int MaxDemoProducts = 1000000;

void expectCount(const QStringList& args, int count) {
    if (args.size() != count)
        throw UsageError(
            QStringLiteral("expected %1 arguments, got %2").arg(count).arg(args.size()));
}

void report(QTextStream& out, const QString& package, const PackageLayout& layout) {
    out << "Wrote " << QDir::toNativeSeparators(package) << " (" << layout.members.size()
        << (layout.members.size() == 1 ? " member)\n" : " members)\n");
}

// The two arguments of a pack command and the encryption its optional "--aes" asks for.
update::PackageEncryption packArguments(const QStringList& args) {
    // The option is recognised only as the third argument, after source and target. Any other
    // third argument is reported as an unknown option, and every other wrong count falls through
    // to expectCount.
    if (args.size() == 3 && args[2] == QStringLiteral("--aes"))
        return update::PackageEncryption::Aes256;
    if (args.size() == 3)
        throw UsageError(QStringLiteral("unknown option \"%1\"").arg(args[2]));
    expectCount(args, 2);
    return update::PackageEncryption::Traditional;
}

void packFolder(const PackageLayout& layout, const QStringList& args, QTextStream& out) {
    // Must come first: it guarantees that args[0] and args[1] exist. ReadMemberFiles then finishes
    // before writing begins, so a missing member stops the command before the output is touched.
    const update::PackageEncryption encryption = packArguments(args);
    WriteLayoutPackage(layout, ReadMemberFiles(layout, args[0]), args[1], encryption);
    report(out, args[1], layout);
}

// A package of one member is packed from that file, one of several from the files of a folder.
void packKind(const update::PackageKind& kind, const QStringList& args, QTextStream& out) {
    const PackageLayout layout = LayoutOf(kind);
    if (layout.members.size() != 1)
        return packFolder(layout, args, out);
    const update::PackageEncryption encryption = packArguments(args);
    // The content is filed under the layout's member name, not the name of the file given, so the
    // source file may be called anything and WriteLayoutPackage still finds it.
    WriteLayoutPackage(layout, {{layout.members.front().fileName, app::ReadFileBytes(args[0])}},
                       args[1], encryption);
    report(out, args[1], layout);
}

// pack-ID for each kind of package.
SupplierCommand packCommand(const update::PackageKind& kind) {
    QStringList names;
    for (const update::KindMember& member : kind.members)
        names << member.name;
    const bool single = names.size() == 1;
    // The action captures kind by reference, and the commands are kept in a static list, so the
    // kind passed in must live as long as that list.
    return {QStringLiteral("pack-") + kind.id,
            single ? QStringLiteral("FILE OUT [--aes]") : QStringLiteral("DIR OUT [--aes]"),
            single ? QStringLiteral("%1 package from one %2 file").arg(kind.id, names.front())
                   : QStringLiteral("%1 package from %2").arg(kind.id, names.join(", ")),
            [&kind](const QStringList& args, QTextStream& out) { packKind(kind, args, out); }};
}

struct DemoArguments {
    QString dir;
    DemoOptions options;
    // Evaluated for each new DemoArguments, so a run without --date is dated the day it runs;
    // repeating a demo exactly on another day needs --date.
    QDate date = QDate::currentDate();
};

// Both bounds are included. Callers cast the result to int or quint16 without a further check and
// rely on the upper bound for that: 65535 for a port fits quint16, 65536 is refused here.
std::uint64_t parseNumber(const QString& option, const QString& text, std::uint64_t low,
                          std::uint64_t high) {
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    // A failed conversion, as for "12x" or a negative number, leaves ok false and gets the same
    // message as a value out of range.
    if (!ok || value < low || value > high)
        throw UsageError(QStringLiteral("%1 needs a whole number from %2 to %3, not \"%4\"")
                             .arg(option)
                             .arg(low)
                             .arg(high)
                             .arg(text));
    return value;
}

QString checkedCustomerCode(const QString& code) {
    const bool printable =
        std::all_of(code.begin(), code.end(), [](QChar c) { return c.isPrint(); });
    // The code ends up in a text record whose fields are separated by "|", so that character would
    // split the field. Converting to Windows-1251 and back must give the same text; a character
    // the code page lacks does not survive this and is refused. The length limit is the width of
    // the catalogue column.
    if (code.trimmed().isEmpty() || code.trimmed() != code || code.size() > width::CustomerCode ||
        code.contains(u'|') || !printable || db::fromWin1251(db::toWin1251(code)) != code)
        throw UsageError(
            QStringLiteral("--customer needs 1 to %1 printable Windows-1251 characters "
                           "without \"|\" and without surrounding blanks")
                .arg(width::CustomerCode));
    return code;
}

DemoArguments parseDemo(const QStringList& args) {
    if (args.isEmpty() || args[0].startsWith(QStringLiteral("--")))
        throw UsageError(QStringLiteral("the demo folder is missing"));
    // The options start from the defaults of DemoOptions, so --seed and --customer may be left
    // out; the date keeps its own default.
    DemoArguments parsed{args[0], {}};
    // The factors come from the build settings, not the command line. Their default is all zeros,
    // with which PriceInStoredForm would divide by zero: for product 2, tenths 0 gives g 10 and a
    // euroStep of 0.
    parsed.options.priceFactorTenths = build::PriceFactorTenths;
    bool haveProducts = false;
    for (qsizetype i = 1; i < args.size(); i += 2) {
        const QString& option = args[i];
        // Options are read in pairs, so an odd one at the end has no value. With DIR --products 50
        // --seed, i is 3 and i + 1 equals the size of 4.
        if (i + 1 >= args.size())
            throw UsageError(QStringLiteral("%1 needs a value").arg(option));
        const QString& value = args[i + 1];
        if (option == QStringLiteral("--products")) {
            parsed.options.products =
                static_cast<int>(parseNumber(option, value, 1, MaxDemoProducts));
            haveProducts = true;
        } else if (option == QStringLiteral("--seed")) {
            parsed.options.seed =
                parseNumber(option, value, 0, std::numeric_limits<std::uint64_t>::max());
        } else if (option == QStringLiteral("--date")) {
            parsed.date = QDate::fromString(value, QStringLiteral("dd.MM.yyyy"));
            // fromString gives an invalid date both for text of another form and for a day that
            // does not exist, such as 31.02.2024.
            if (!parsed.date.isValid())
                throw UsageError(
                    QStringLiteral("--date needs a date as dd.mm.yyyy, not \"%1\"").arg(value));
        } else if (option == QStringLiteral("--customer")) {
            parsed.options.customerCode = checkedCustomerCode(value);
        } else {
            throw UsageError(QStringLiteral("unknown option \"%1\"").arg(option));
        }
    }
    // A flag is needed because options.products already holds a default of 1000, which cannot be
    // told from a value given by the user.
    if (!haveProducts)
        throw UsageError(QStringLiteral("--products is required"));
    return parsed;
}

void demo(const QStringList& args, QTextStream& out) {
    // All arguments are checked here, before the catalogue is generated and any file is written.
    const DemoArguments a = parseDemo(args);
    const DemoCatalogue catalogue = MakeDemoCatalogue(a.options);
    WriteDemo(DemoPackages(catalogue, a.date), a.dir);
    out << "Demo catalogue of " << a.date.toString(QStringLiteral("dd.MM.yyyy")) << " in "
        << QDir::toNativeSeparators(a.dir) << ": " << catalogue.groups.size() << " groups, "
        << catalogue.products.size() << " products, " << catalogue.kitParts.size() << " kit parts, "
        << catalogue.stores.size() << " stores, " << catalogue.stock.size() << " stock figures; "
        << "packages " << CatalogueLayout().packageName << ", " << StockLayout().packageName << ", "
        << DiscountLayout().packageName << " for customer " << a.options.customerCode << "\n";
}

// DIR followed by "--option VALUE" pairs, each option at most once.
std::map<QString, QString> folderAndOptions(const QStringList& args, QString& dir,
                                            const QStringList& known) {
    if (args.isEmpty() || args[0].startsWith(QStringLiteral("--")))
        throw UsageError(QStringLiteral("the folder is missing"));
    dir = args[0];
    std::map<QString, QString> options;
    for (qsizetype i = 1; i < args.size(); i += 2) {
        // Checked before the value is looked for, so a mistyped option at the end is called
        // unknown rather than short of a value.
        if (!known.contains(args[i]))
            throw UsageError(QStringLiteral("unknown option \"%1\"").arg(args[i]));
        if (i + 1 >= args.size())
            throw UsageError(QStringLiteral("%1 needs a value").arg(args[i]));
        options[args[i]] = args[i + 1];
    }
    return options;
}

void serve(const QStringList& args, QTextStream& out) {
    QString dir;
    const auto options =
        folderAndOptions(args, dir, {QStringLiteral("--port"), QStringLiteral("--throttle")});
    const auto port = options.find(QStringLiteral("--port"));
    const auto throttle = options.find(QStringLiteral("--throttle"));
    // Port 0 is accepted and asks for a free port. A throttle of 0 is passed only when the option
    // is absent, since the option itself starts at 1.
    ServeSite(dir,
              port == options.end()
                  ? quint16{8080}
                  : static_cast<quint16>(parseNumber(port->first, port->second, 0, 65535)),
              throttle == options.end()
                  ? 0
                  : static_cast<int>(parseNumber(throttle->first, throttle->second, 1, 1000000)),
              out);
}

void manifest(const QStringList& args, QTextStream& out) {
    QString dir;
    const auto options = folderAndOptions(args, dir, {QStringLiteral("--base")});
    const auto base = options.find(QStringLiteral("--base"));
    // There is no default for the address below which the packages are published, so the command
    // stops before WriteManifest is called.
    if (base == options.end())
        throw UsageError(QStringLiteral("--base is required"));
    WriteManifest(dir, base->second, out);
}

void requests(const QStringList& args, QTextStream& out) {
    QString dir;
    // Called for its checks and for dir; with no known options, anything after the folder is
    // refused, and the empty map it returns is not needed.
    folderAndOptions(args, dir, {});
    ListRequests(dir, out);
}

} // namespace

const std::vector<SupplierCommand>& SupplierCommands() {
    // Built once, on the first call; later calls return the same list, so references to its
    // entries stay valid.
    static const std::vector<SupplierCommand> commands = [] {
        std::vector<SupplierCommand> list;
        // The pack commands come first, in the order of PackageKinds, so a kind added there gets
        // its command without a change here.
        for (const update::PackageKind* kind : update::PackageKinds())
            list.push_back(packCommand(*kind));
        list.insert(
            list.end(),
            {
                {QStringLiteral("demo"),
                 QStringLiteral(
                     "DIR --products N [--seed S] [--date dd.mm.yyyy] [--customer CODE]"),
                 QStringLiteral("demo catalogue as text files and packages"), demo},
                {QStringLiteral("manifest"), QStringLiteral("DIR --base URL"),
                 QStringLiteral("download.inf for the packages in DIR, published below URL"),
                 manifest},
                {QStringLiteral("serve"),
                 QStringLiteral("DIR [--port N] [--throttle KIB_PER_SECOND]"),
                 QStringLiteral(
                     "the supplier's site on 127.0.0.1 (port 0: a free one; default 8080)"),
                 serve},
                {QStringLiteral("requests"), QStringLiteral("DIR"),
                 QStringLiteral("the customers' requests received into DIR (a site's DIR/orders)"),
                 requests},
            });
        return list;
    }();
    return commands;
}

} // namespace vendra::supplier
