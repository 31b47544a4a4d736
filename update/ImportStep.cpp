#include "ImportStep.h"

#include "KnownRows.h"
#include "PackageText.h"
#include "TextFileParser.h"
#include "db/CatalogueDb.h"
#include "db/SearchIndex.h"
#include "db/Statement.h"

#include <algorithm>
#include <optional>

namespace vendra::update {
namespace {

// A text field, cut to `length` characters (0: kept whole).
constexpr ImportColumn Text(int field, int length = 0) {
    return {field, length, FieldKind::Text};
}
constexpr ImportColumn Integer(int field) {
    return {field, 0, FieldKind::Integer};
}
constexpr ImportColumn Amount(int field) {
    return {field, 0, FieldKind::Amount};
}
constexpr ImportColumn Price(int field) {
    return {field, 0, FieldKind::Price};
}

} // namespace

const ImportLayout UnitsLayout{
    "DATA/units",
    "EXECUTE PROCEDURE SP_IMPORT_UNIT_1 (:ST,:ID_UNIT,:NAME)",
    {Text(UnitsFile::Status), Integer(UnitsFile::Id), Text(UnitsFile::Name, 10)},
    QString::fromUtf8("Импортируем ед.изм: "),
    Text(UnitsFile::Name, 10),
    QString::fromUtf8("Импорт ед.изм. завершено")};

const ImportLayout GroupsLayout{
    "DATA/groups",
    "EXECUTE PROCEDURE SP_IMPORT_GROUP_1 (:ST,:ID_GROUP,:ID_PARENT,:NAME)",
    {Text(GroupsFile::Status), Integer(GroupsFile::Id), Integer(GroupsFile::Parent),
     Text(GroupsFile::Name, 50)},
    QString::fromUtf8("Импортируем группу: "),
    Text(GroupsFile::Name, 50),
    QString::fromUtf8("Импорт групп завершено")};

// The file holds the group before the name; the procedure takes the name first.
const ImportLayout ProductsLayout{
    "DATA/products",
    "EXECUTE PROCEDURE SP_IMPORT_PRODUCT_1 (:ST,:ID_PRODUCT,:PRODUCTNAME,:SHORTCODE,:FULLNAME,"
    ":DESCRIPTION,:ID_GROUP,:ID_UNIT,:PRICE_RETAIL,:FLAG,:IN_PACK,:RAZMER,:ID_ANALOG)",
    {Text(ProductsFile::Status), Integer(ProductsFile::Id), Text(ProductsFile::Code, 30),
     Text(ProductsFile::ShortCode, 25), Text(ProductsFile::FullName, 40),
     Text(ProductsFile::Description, 90), Integer(ProductsFile::Group), Integer(ProductsFile::Unit),
     Price(ProductsFile::Price), Integer(ProductsFile::Flag), Amount(ProductsFile::InPack),
     Text(ProductsFile::Size, 50), Integer(ProductsFile::Analog)},
    QString::fromUtf8("Импортируем позицию: "),
    Text(ProductsFile::Code, 30),
    QString::fromUtf8("Импорт позиций завершено"),
    {},
    // A catalogue package lists the whole catalogue: what it left out is withdrawn.
    "EXECUTE PROCEDURE SP_MARK_WITHDRAWN_1",
    KnownRows::Products};

const ImportLayout PartsLayout{
    "DATA/parts",
    "EXECUTE PROCEDURE SP_IMPORT_ANALOG_1 (:ST,:ID_PRODUCT,:ID_PRODUCT2)",
    {Text(PartsFile::Status), Integer(PartsFile::Kit), Integer(PartsFile::Part)},
    QString::fromUtf8("Импортируем комплектацию: "),
    Text(PartsFile::Kit),
    QString::fromUtf8("Импорт комплектации завершен"),
    {},
    // After the file: the kit rows that it did not list are gone.
    "EXECUTE PROCEDURE SP_CLEAR_ANALOGS_1",
    KnownRows::Kits};

const ImportLayout StockLayout{
    "nalquan",
    "EXECUTE PROCEDURE SP_IMPORT_NALQUAN_1 (:ID_STORE,:STORENAME,:ID_PRODUCT,:QTY)",
    {Integer(StockFile::Store), Text(StockFile::StoreName, 30), Integer(StockFile::Product),
     Amount(StockFile::Quantity)},
    QString::fromUtf8("Импортируем наличие: "),
    Text(StockFile::Product),
    QString::fromUtf8("Импорт наличия завершен"),
    "EXECUTE PROCEDURE SP_CLEAR_CARDS_1"};

QString ImportValue(const TTextFileParser& reader, const ImportColumn& column) {
    const QString value = PackageField(reader, column.field);
    return CheckedField(column.length > 0 ? value.left(column.length) : value, column.kind,
                        column.field);
}

namespace {

// A product the products file does not list, when the catalogue's rows were read before it:
// marked withdrawn as SP_MARK_WITHDRAWN_1 marks the rows of the whole table.
const QString WithdrawalSql = QStringLiteral("EXECUTE PROCEDURE SP_WITHDRAW_PRODUCT_1 (?)");

// The longest text a parameter of an import procedure takes; a longer value fails the call
// of the record alone with the procedure's own error.
constexpr int BlockParamLength = 250;
// The engine's limit on a statement's parameters is 64 KiB of message.
constexpr int BlockMessageBytes = 60'000;
constexpr int MaxBlockRecords = 32;

// The layout's procedure call for `records` records in one statement: an EXECUTE BLOCK that
// calls the procedure once for each, so that the engine is entered once for all of them.
QString blockSql(const QString& call, int params, int records) {
    QStringList declared;
    QStringList calls;
    const qsizetype open = call.indexOf(u'(');
    const QString procedure = call.left(open).trimmed();
    for (int r = 0; r < records; ++r) {
        QStringList args;
        for (int p = 0; p < params; ++p) {
            const QString name = QStringLiteral("P%1_%2").arg(r).arg(p);
            declared << QStringLiteral("%1 VARCHAR(%2) = ?").arg(name).arg(BlockParamLength);
            args << name;
        }
        calls << QStringLiteral("%1 (%2);").arg(procedure, args.join(u','));
    }
    return QStringLiteral("EXECUTE BLOCK (%1) AS BEGIN %2 END")
        .arg(declared.join(u','), calls.join(u' '));
}

// Calls the layout's procedure for the records given to it, a block of them at a time. A
// block that fails changed nothing (a statement is undone whole), and its records run again
// one by one, so that a failure names its record and carries the procedure's own error.
class RecordCalls {
public:
    RecordCalls(db::Transaction& transaction, const QString& sql, int params)
        : single_(transaction, sql), params_(params),
          blockRecords_(
              std::clamp(BlockMessageBytes / (std::max(1, params_) * (BlockParamLength + 2)), 1,
                         MaxBlockRecords)) {
        if (blockRecords_ > 1 && params_ > 0)
            block_.emplace(transaction, blockSql(sql, params_, blockRecords_));
    }

    // Queues the values of record `record` (in the procedure's parameter order).
    void add(int record, std::vector<QString> values) {
        pending_.push_back({record, std::move(values)});
        if (static_cast<int>(pending_.size()) == blockRecords_)
            flush();
    }

    // Calls the procedure for every queued record; on a failure `failed` is its record.
    void flush() {
        if (block_ && static_cast<int>(pending_.size()) == blockRecords_) {
            int index = 0;
            for (const Pending& row : pending_)
                for (const QString& value : row.values)
                    block_->setParam(index++, value);
            try {
                block_->execute();
                pending_.clear();
                return;
            } catch (const std::exception&) {
                // Run again one by one below.
            }
        }
        for (const Pending& row : pending_) {
            failed = row.record;
            for (int p = 0; p < params_; ++p)
                single_.setParam(p, row.values[p]);
            single_.execute();
        }
        failed = -1;
        pending_.clear();
    }

    int failed = -1;

private:
    struct Pending {
        int record;
        std::vector<QString> values;
    };
    db::Statement single_;
    std::optional<db::Statement> block_;
    int params_;
    int blockRecords_;
    std::vector<Pending> pending_;
};

} // namespace

void RunImportStep(ImportContext& context, const ImportLayout& layout) {
    const QString path = context.tempFolder + layout.file;
    int record = -1;
    try {
        TTextFileParser reader;
        LoadPackageFile(reader, path);

        context.progress.startFile(layout.file);
        context.progress.setProgressPosition(0);
        StatusRestore status(context.progress);
        context.data.database.write([&](db::WriteWork& work) {
            if (context.packageDate.isValid())
                work.execute(QStringLiteral("execute block as declare d varchar(255); begin d = "
                                            "rdb$set_context('USER_TRANSACTION', 'PACKAGE_DATE', "
                                            "'%1'); end")
                                 .arg(context.packageDate.toString(Qt::ISODate)));
            const int params = static_cast<int>(layout.params.size());
            RecordCalls calls(work.transaction(), layout.sql, params);
            if (!layout.start.isEmpty())
                work.execute(layout.start);
            std::optional<ProductsPlan> products;
            std::optional<std::vector<KitCall>> kits;
            if (context.readsKnownRows && layout.known == KnownRows::Products)
                products = PlanProducts(work.transaction(), reader, layout);
            else if (context.readsKnownRows && layout.known == KnownRows::Kits)
                kits = PlanKits(work.transaction(), reader, layout);
            context.progress.setProgressMax(reader.RecordCount() - 1);
            try {
                for (record = 0; record < reader.RecordCount(); ++record) {
                    reader.SelectRecord(record);
                    context.progress.showStatus(layout.progressPrefix +
                                                ImportValue(reader, layout.progress));
                    // The plan read every kit record, and left these products as they are.
                    if (kits || (products && products->unchanged[record])) {
                        context.progress.setProgressPosition(record);
                        continue;
                    }
                    std::vector<QString> values;
                    values.reserve(layout.params.size());
                    for (const ImportColumn& column : layout.params)
                        values.push_back(ImportValue(reader, column));
                    calls.add(record, std::move(values));
                    context.progress.setProgressPosition(record);
                }
                if (kits)
                    for (const KitCall& call : *kits)
                        calls.add(call.record, call.values());
                calls.flush();
            } catch (...) {
                // A record's failure, or a bad field: the records queued before it run first,
                // and a failure among them is the first.
                if (calls.failed < 0) {
                    try {
                        calls.flush();
                    } catch (...) {
                        record = calls.failed;
                        throw;
                    }
                    throw;
                }
                record = calls.failed;
                throw;
            }
            record = -1;
            if (products) {
                RecordCalls withdrawals(work.transaction(), WithdrawalSql, 1);
                for (const std::int32_t id : products->unlisted)
                    withdrawals.add(-1, {QString::number(id)});
                withdrawals.flush();
            } else if (!kits && !layout.finish.isEmpty()) {
                work.execute(layout.finish);
            }
            db::updateSearchIndex(work.transaction());
        });
        status.finish(layout.completion);
    } catch (const std::exception& e) {
        throw FileImportError(context.fileFailure(layout.file), record + 1, e);
    }
}

} // namespace vendra::update
