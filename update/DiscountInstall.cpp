/*
 * Installs a discount package and applies the instructions in its file. Each line is a pair: field
 * 0 names a customer setting or gives a group id, and field 1 holds the value. The two sorts of
 * line differ on failure: a bad named setting is skipped, while a bad group line ends the whole
 * import. After the import the open datasets are read anew, and the discount switch is worked out
 * from what the database then holds.
 */
#include "DiscountInstall.h"

#include "FieldRules.h"
#include "PackageImport.h"
#include "PackageKind.h"
#include "PackageText.h"
#include "TextFileParser.h"
#include "common/UserMessages.h"
#include "db/CatalogueDb.h"
#include "db/Dataset.h"
#include "db/FbError.h"
#include "db/Statement.h"

#include <map>

namespace vendra::update {
namespace {

// The package's one member.
QString discountFile() {
    return DiscountPackage().memberPath(DiscountPackage().members.front().name);
}

struct NamedInstruction {
    QString sql;
    FieldKind kind; // of field 1
};

// The named instructions; any other non-empty field 0 is a group id.
const std::map<QString, NamedInstruction>& namedInstructions() {
    static const std::map<QString, NamedInstruction> statements{
        {"CODE", {"execute procedure sp_set_customer_code_1 (:CODE)", FieldKind::Text}},
        {"EXPORT_EXCEL",
         {"execute procedure sp_set_export_excel_1 (:FLAG_EXPORT_EXCEL)", FieldKind::Integer}},
        {"SHOW_ALL_QTY",
         {"execute procedure sp_set_show_all_qty_1 (:FLAG_SHOW_ALL_QTY)", FieldKind::Integer}},
        {"MAIN", {"execute procedure sp_set_customer_discount_1 (:DISCOUNT)", FieldKind::Amount}},
    };
    return statements;
}

// A value that breaks the field rules or that the database rejects leaves the instruction
// out and the rest of the file goes on. A failed statement has no effect of its own in
// Firebird (each statement runs under its own savepoint), so the transaction stays as it was
// before it.
void runNamed(db::Transaction& transaction, const NamedInstruction& named, const QString& value) {
    // Only a database error or a broken field rule is swallowed; any other exception passes on to
    // ImportDiscount and ends the import.
    try {
        const QString checked = CheckedField(value, named.kind, 1);
        db::Statement statement(transaction, named.sql);
        statement.setParam(0, checked);
        statement.execute();
    } catch (const db::FbError&) {
    } catch (const ImportError&) {
    }
}

} // namespace

void ImportDiscount(ImportContext& context) {
    const QString DiscountFile = discountFile();
    const QString path = context.tempFolder + DiscountFile;
    int record = -1;
    try {
        TTextFileParser reader;
        LoadPackageFile(reader, path);

        StatusRestore status(context.progress);
        context.data.database.write([&](db::WriteWork& work) {
            // Prepared once and run again for each group line with new parameters.
            db::Statement groupUpdate(
                work.transaction(),
                QStringLiteral("execute procedure sp_set_group_discount_1 (:ID_GROUP, :DISCOUNT)"));
            // This must come before the instructions: it would otherwise wipe what they set. A
            // group that the file does not mention is left without a discount.
            work.execute(QStringLiteral("execute procedure sp_clear_discounts_1"));
            context.progress.setProgressMax(reader.RecordCount());
            for (record = 0; record < reader.RecordCount(); ++record) {
                reader.SelectRecord(record);
                const QString value = PackageField(reader, 1);
                context.progress.showStatus(QString::fromUtf8("Импортируем предложения: ") + value);
                const QString instruction = PackageField(reader, 0);
                // Names are looked up first, so only a field 0 that is no known name has to be a
                // whole number. A line with an empty field 0 changes nothing.
                if (const auto named = namedInstructions().find(instruction);
                    named != namedInstructions().end()) {
                    runNamed(work.transaction(), named->second, value);
                } else if (!instruction.isEmpty()) {
                    // Nothing catches a failure here, unlike in runNamed: it leaves the write
                    // work, and the error carries this line's number.
                    groupUpdate.setParam(QStringLiteral("DISCOUNT"),
                                         CheckedField(value, FieldKind::Amount, 1));
                    groupUpdate.setParam(QStringLiteral("ID_GROUP"),
                                         CheckedField(instruction, FieldKind::Integer, 0));
                    groupUpdate.execute();
                }
                context.progress.setProgressPosition(record);
            }
            // The lines are done, so a failure from here on, such as in the commit, must not be
            // blamed on one of them.
            record = -1;
        });
        status.finish(QString::fromUtf8("Импорт предложений завершен"));
    } catch (const std::exception& e) {
        throw FileImportError(context.fileFailure(DiscountFile), record + 1, e);
    }
}

DiscountInstallResult InstallDiscountPackage(ImportContext& context, const QString& archivePath) {
    ImportWholePackage(context, DiscountPackage(), archivePath);
    CatalogueData& data = context.data;
    // The datasets still show the values from before the import, and the switch below reads the
    // customer's discount from one of them.
    data.mainInfo.reopen();
    if (data.customer.isOpen())
        data.customer.refreshCurrent();
    else
        data.customer.open();

    DiscountInstallResult result;
    // A group counts only above 0.01, the customer's own discount as soon as it is above zero:
    // 0.01 on a group leaves the switch alone, 0.01 on the customer turns it on.
    result.discountSwitchOn =
        QueryValue(data.database,
                   QStringLiteral("select count(id_group) from groups where discount>0.01"))
                .toInt64() > 0 ||
        data.customer.value(QStringLiteral("DISCOUNT")).toFixed() > db::Fixed4{};
    if (data.products.isOpen())
        data.products.reopen();
    vendra::userMessages().show(vendra::MessageKind::Information,
                                QString::fromUtf8("Спец.предложение подключенно!"));
    return result;
}

} // namespace vendra::update
