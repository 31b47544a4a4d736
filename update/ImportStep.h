#pragma once

#include "FieldRules.h"
#include "ImportContext.h"

#include <QString>
#include <vector>

namespace vendra::update {

class TTextFileParser;

// The fields of a line of each package file, in the order the supplier writes them.
struct UnitsFile {
    enum Field : int { Status, Id, Name };
};
struct GroupsFile {
    enum Field : int { Status, Id, Parent, Name };
};
struct ProductsFile {
    enum Field : int {
        Status,
        Id,
        Group,
        Code,
        ShortCode,
        FullName,
        Description,
        Unit,
        Price,
        Flag,
        InPack,
        Size,
        Analog
    };
};
struct PartsFile {
    enum Field : int { Status, Kit, Part };
};
struct StockFile {
    enum Field : int { Store, StoreName, Product, Quantity };
};

// One column of a package file feeding one parameter of the import procedure.
struct ImportColumn {
    int field;      // position in the file's line
    int length = 0; // cut to this many characters; 0 keeps the whole value
    FieldKind kind = FieldKind::Text;
};

// What the import reads of the catalogue before it calls a file's records (KnownRows.h): nothing,
// the products (a record listing a product as it is held is not called, and the products the
// file does not list are withdrawn one by one instead of by a pass over the table), or the kit
// rows (only the rows that change are called).
enum class KnownRows { None, Products, Kits };

// A package text file and the procedure that imports it, one call per record (the calls of
// up to 32 records go to the engine in one statement).
struct ImportLayout {
    QString file; // below the temporary folder
    QString sql;
    std::vector<ImportColumn> params; // in the order of the procedure's parameters
    QString progressPrefix;           // shown with the progress column of each record
    ImportColumn progress;
    QString completion;
    // A statement run in the file's transaction before its first record: it empties the table
    // that the file replaces as a whole, so that a file that fails leaves the old rows in place.
    QString start = {};
    // A statement run in the file's transaction after its last record, unless the catalogue's
    // rows were known.
    QString finish = {};
    KnownRows known = KnownRows::None;
};

// The value that the import binds for a column of the selected record: trimmed, cut and
// checked by the field rules (an ImportError for a field they refuse).
QString ImportValue(const TTextFileParser& reader, const ImportColumn& column);

extern const ImportLayout UnitsLayout;
extern const ImportLayout GroupsLayout;
extern const ImportLayout ProductsLayout;
extern const ImportLayout PartsLayout;
extern const ImportLayout StockLayout;

// Imports the file of a layout in the write transaction of the data module (TranUpdate1): a
// transaction of its own, or the package's when it runs as a step of one (ImportWholePackage),
// with the procedure's statement prepared once, and once more for a block of records. Every value
// is trimmed and cut, and bound as text, a number only after it passed the field rules
// (FieldRules.h). Columns are addressed through the reader's name list, so a first line shorter
// than the layout fails on the first record. On any failure nothing of the file (nor of its
// package) is kept and an ImportError names the file and the record. With a package date in the
// context, the transaction carries it for the procedures (PACKAGE_DATE in the transaction's
// context). A layout whose rows the import knows (ImportLayout::known, with
// ImportContext::readsKnownRows) has them read in the same transaction before its records, and
// only the records that change them are called.
void RunImportStep(ImportContext& context, const ImportLayout& layout);

} // namespace vendra::update
