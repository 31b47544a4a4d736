/*
 * Turns a demo catalogue into the text files of three packages and writes them out. DemoPackages
 * builds all the contents in memory: small functions walk the catalogue and feed RecordText, which
 * joins the fields and encodes each line. WriteDemo then stores the files loose in one folder per
 * package and hands the same bytes to WriteLayoutPackage. Because building comes first, a field
 * that RecordText rejects stops the run before anything is written.
 */
#include "DemoFiles.h"

#include "SupplierError.h"
#include "app/FileIo.h"
#include "db/Win1251.h"

#include <QDir>

namespace vendra::supplier {
namespace {

const QString Status = QStringLiteral("U");

// Collects records as Windows-1251 lines: the fields "U", "7" and "Oil" become "U|7|Oil" followed
// by CR LF.
class RecordText {
public:
    void add(std::initializer_list<QString> fields) {
        QString line;
        bool first = true;
        for (const QString& field : fields) {
            // The format has no escaping, so a separator inside a field would shift the fields
            // after it or split the record. Such a field is an error in the demo data, hence
            // logic_error.
            if (field.contains(u'|') || field.contains(u'\r') || field.contains(u'\n'))
                throw std::logic_error("a demo field holds a separator: " + field.toStdString());
            if (!first)
                line += u'|';
            first = false;
            line += field;
        }
        bytes_ += db::toWin1251(line);
        bytes_ += "\r\n";
    }
    // Moves the bytes out, so it is the last call on an object.
    QByteArray take() { return std::move(bytes_); }

private:
    QByteArray bytes_;
};

QString number(std::int64_t n) {
    return QString::number(n);
}

// Always four decimals, as the supplier's price lists carry them.
QString fourDecimals(db::Fixed4 value) {
    // Splits the scaled integer: 123450 units give 12 and 3450, printed as "12.3450", and 50 units
    // give "0.0050" thanks to the zero padding. The value must not be negative, as the remainder
    // would carry a sign of its own.
    return QStringLiteral("%1.%2")
        .arg(value.units / db::Fixed4::Scale)
        .arg(value.units % db::Fixed4::Scale, 4, 10, QChar(u'0'));
}

// Two records of one field each, the date first and the version second.
QByteArray info(const QDate& date, const QString& version) {
    RecordText text;
    text.add({date.toString(QStringLiteral("dd.MM.yyyy"))});
    text.add({version});
    return text.take();
}

// No instruction that blocks anyone: a line the program passes over.
QByteArray setup() {
    RecordText text;
    text.add({QStringLiteral("REM"), QStringLiteral("Демонстрационный каталог, ограничений нет")});
    return text.take();
}

// Keeps the catalogue's order, in which parents come before their children.
QByteArray groups(const DemoCatalogue& c) {
    RecordText text;
    for (const DemoGroup& g : c.groups)
        text.add({Status, number(g.id), number(g.parent), g.name});
    return text.take();
}

QByteArray units(const DemoCatalogue& c) {
    RecordText text;
    for (const DemoUnitRow& u : c.units)
        text.add({Status, number(u.id), u.name});
    return text.take();
}

// The order of the fields is the file's format. A product without an analog set still gets its
// last field, left empty, so each record has 13 fields.
QByteArray products(const DemoCatalogue& c) {
    RecordText text;
    for (const DemoProduct& p : c.products)
        text.add({Status, number(p.id), number(p.group), p.code, p.shortCode, p.fullName,
                  p.description, number(p.unit), fourDecimals(p.price.stored),
                  number(p.promoted ? 1 : 0), p.inPack.toString(), p.size,
                  p.analog ? number(*p.analog) : QString()});
    return text.take();
}

QByteArray kitParts(const DemoCatalogue& c) {
    RecordText text;
    for (const DemoKitPart& k : c.kitParts)
        text.add({Status, number(k.kit), number(k.part)});
    return text.take();
}

// The promoted positions; the program does not read this file.
QByteArray actions(const DemoCatalogue& c) {
    RecordText text;
    for (const DemoProduct& p : c.products)
        if (p.promoted)
            text.add({Status, number(p.id)});
    return text.take();
}

QByteArray stock(const DemoCatalogue& c) {
    // Store ids run from 1 without gaps, so the name can be looked up by id: four stores need five
    // slots, and slot 0 stays unused.
    std::vector<QString> storeNames(c.stores.size() + 1);
    for (const DemoStore& s : c.stores)
        storeNames[static_cast<std::size_t>(s.id)] = s.name;
    RecordText text;
    // Unlike the catalogue's records, these carry no status field and repeat the store's name on
    // every line.
    for (const DemoStock& s : c.stock)
        text.add({number(s.store), storeNames[static_cast<std::size_t>(s.store)], number(s.product),
                  s.quantity.toString()});
    return text.take();
}

// Settings come first, each under a keyword; the group discounts follow, with the group's id in
// the place of the keyword.
QByteArray discount(const DemoCatalogue& c) {
    const DemoDiscount& d = c.discount;
    RecordText text;
    text.add({QStringLiteral("CODE"), d.customerCode});
    text.add({QStringLiteral("EXPORT_EXCEL"), number(d.exportExcel ? 1 : 0)});
    text.add({QStringLiteral("SHOW_ALL_QTY"), number(d.showAllQty ? 1 : 0)});
    text.add({QStringLiteral("MAIN"), d.general.toString()});
    for (const auto& [group, percent] : d.groups)
        text.add({number(group), percent.toString()});
    return text.take();
}

void makeFolder(const QString& path) {
    // mkpath also succeeds when the folder already exists, so a demo can be written again into the
    // same place.
    if (!QDir().mkpath(path))
        throw SupplierError(QStringLiteral("Cannot create the folder %1").arg(path));
}

} // namespace

// Each package keeps only a pointer to its layout, so the layout objects must outlive the returned
// list. The catalogue itself is not needed afterwards, as the contents are finished bytes.
std::vector<DemoPackage> DemoPackages(const DemoCatalogue& catalogue, const QDate& date) {
    return {
        {&CatalogueLayout(),
         QStringLiteral("catalogue"),
         {{QStringLiteral("groups"), groups(catalogue)},
          {QStringLiteral("units"), units(catalogue)},
          {QStringLiteral("products"), products(catalogue)},
          {QStringLiteral("parts"), kitParts(catalogue)},
          {QStringLiteral("actions"), actions(catalogue)},
          {QStringLiteral("info"), info(date, QStringLiteral("4"))},
          {QStringLiteral("setup"), setup()}}},
        {&StockLayout(),
         QStringLiteral("stock"),
         {{QStringLiteral("nalquan"), stock(catalogue)},
          {QStringLiteral("infon"), info(date, QStringLiteral("3"))},
          {QStringLiteral("setup"), setup()}}},
        {&DiscountLayout(),
         QStringLiteral("discount"),
         {{QStringLiteral("discount"), discount(catalogue)}}},
    };
}

void WriteDemo(const std::vector<DemoPackage>& packages, const QString& dir) {
    makeFolder(dir);
    for (const DemoPackage& package : packages) {
        const QString folder = QDir(dir).filePath(package.folder);
        makeFolder(folder);
        for (const auto& [name, content] : package.files)
            app::WriteFileBytes(QDir(folder).filePath(name), content);
        // The package goes into the top folder, beside the folders with the loose files.
        WriteLayoutPackage(*package.layout, package.files,
                           QDir(dir).filePath(package.layout->packageName));
    }
}

} // namespace vendra::supplier
