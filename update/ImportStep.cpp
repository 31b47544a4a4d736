#include "ImportStep.h"

#include "PackageText.h"
#include "TextFileParser.h"
#include "db/CatalogueDb.h"
#include "db/SearchIndex.h"
#include "db/Statement.h"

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
    "EXECUTE PROCEDURE SP_MARK_WITHDRAWN_1"};

const ImportLayout PartsLayout{
    "DATA/parts",
    "EXECUTE PROCEDURE SP_IMPORT_ANALOG_1 (:ST,:ID_PRODUCT,:ID_PRODUCT2)",
    {Text(PartsFile::Status), Integer(PartsFile::Kit), Integer(PartsFile::Part)},
    QString::fromUtf8("Импортируем комплектацию: "),
    Text(PartsFile::Kit),
    QString::fromUtf8("Импорт комплектации завершен"),
    "EXECUTE PROCEDURE SP_CLEAR_ANALOGS_1"};

const ImportLayout StockLayout{
    "nalquan",
    "EXECUTE PROCEDURE SP_IMPORT_NALQUAN_1 (:ID_STORE,:STORENAME,:ID_PRODUCT,:QTY)",
    {Integer(StockFile::Store), Text(StockFile::StoreName, 30), Integer(StockFile::Product),
     Amount(StockFile::Quantity)},
    QString::fromUtf8("Импортируем наличие: "),
    Text(StockFile::Product),
    QString::fromUtf8("Импорт наличия завершен"),
    "EXECUTE PROCEDURE SP_CLEAR_CARDS_1"};

namespace {

QString columnValue(const TTextFileParser& reader, ImportColumn column) {
    const QString value = PackageField(reader, column.field);
    return CheckedField(column.length > 0 ? value.left(column.length) : value, column.kind,
                        column.field);
}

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
            db::Statement statement(work.transaction(), layout.sql);
            if (!layout.start.isEmpty())
                work.execute(layout.start);
            context.progress.setProgressMax(reader.RecordCount() - 1);
            for (record = 0; record < reader.RecordCount(); ++record) {
                reader.SelectRecord(record);
                context.progress.showStatus(layout.progressPrefix +
                                            columnValue(reader, layout.progress));
                for (std::size_t p = 0; p < layout.params.size(); ++p)
                    statement.setParam(static_cast<int>(p), columnValue(reader, layout.params[p]));
                statement.execute();
                context.progress.setProgressPosition(record);
            }
            record = -1;
            if (!layout.finish.isEmpty())
                work.execute(layout.finish);
            db::updateSearchIndex(work.transaction());
        });
        status.finish(layout.completion);
    } catch (const std::exception& e) {
        throw FileImportError(context.fileFailure(layout.file), record + 1, e);
    }
}

} // namespace vendra::update
