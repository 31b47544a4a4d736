/*
 * Reads a setup file record by record and carries out its instructions. Field 0 names the
 * instruction. A BLACKLIST record applies only when field 1 equals the customer's code from the
 * database, and its field 2 selects a warning, a refusal, or a refusal with the prices cleared.
 * Messages are shown as their records are reached, while the verdict is returned after the last
 * record, except that action "9" returns at once.
 */
#include "SetupCheck.h"

#include "PackageText.h"
#include "TextFileParser.h"
#include "common/UserMessages.h"
#include "db/CatalogueDb.h"

#include <QFile>

namespace vendra::update {
namespace {

using vendra::MessageKind;
using vendra::userMessages;

const char* const ContactManager =
    "ПРЕДУПРЕЖДЕНИЕ! Просьба обратиться к одному из менеджеров поставщика!";
// The line break at the end puts the supplier's text, which warn appends, on a line of its own.
const char* const ImportForbidden = "ВНИМАНИЕ! Импорт обновлений Вам запрещен!\n\r";
const char* const PricesRemoved =
    "ВНИМАНИЕ! Импорт обновлений Вам запрещен! Цены из базы удалены!\n\r";

void warn(const char* fixed, const QString& supplierText = {}) {
    userMessages().show(MessageKind::Warning, QString::fromUtf8(fixed) + supplierText);
}

void clearPrices(ImportContext& context) {
    context.data.database.execute(QStringLiteral("execute procedure sp_clear_prices_1"));
}

} // namespace

SetupVerdict RunSetupFile(ImportContext& context, const QString& path) {
    // Trimmed because PackageField trims the code in the file as well; padding in the column would
    // otherwise prevent a match.
    const QString customerCode = TrimField(
        QueryValue(context.data.database, QStringLiteral("select first 1 code from customer"))
            .toString());
    if (!QFile::exists(path))
        return SetupVerdict::Missing;

    TTextFileParser reader;
    context.progress.setProgressPosition(0);
    LoadPackageFile(reader, path);
    StatusRestore status(context.progress);
    context.progress.setProgressMax(reader.RecordCount());

    // No record sets this back to Proceed: after an action "1", a later "0" still shows its
    // warning but the verdict stays Refuse.
    SetupVerdict verdict = SetupVerdict::Proceed;
    for (int i = 0; i < reader.RecordCount(); ++i) {
        reader.SelectRecord(i);
        // Field 1 is read even when the instruction is empty, so a file whose first line has a
        // single field fails here.
        context.progress.showStatus(QString::fromUtf8("Импортируем предложения: ") +
                                    PackageField(reader, 1));
        const QString instruction = PackageField(reader, 0);
        if (instruction.isEmpty())
            continue;
        if (instruction == QLatin1String("BLACKLIST") && PackageField(reader, 1) == customerCode) {
            const QString action = PackageField(reader, 2);
            if (action == QLatin1String("0")) {
                const QString text = PackageField(reader, 3);
                if (text.isEmpty())
                    warn(ContactManager);
                else
                    userMessages().show(MessageKind::Warning, text);
            } else if (action == QLatin1String("1")) {
                verdict = SetupVerdict::Refuse;
                warn(ImportForbidden, PackageField(reader, 3));
            } else if (action == QLatin1String("2") || action == QLatin1String("9")) {
                // The text is read before the prices are cleared, so an error in reading it leaves
                // them untouched. The message follows the procedure, since it says that the prices
                // are gone.
                const QString text = PackageField(reader, 3);
                clearPrices(context);
                warn(PricesRemoved, text);
                // Records after this one are not carried out: a WARNINGBEFOREUPDATE further down
                // is not shown.
                if (action == QLatin1String("9"))
                    return SetupVerdict::RefuseAndEnd;
                verdict = SetupVerdict::Refuse;
            }
        } else if (instruction == QLatin1String("WARNINGBEFOREUPDATE")) {
            userMessages().show(MessageKind::Information, PackageField(reader, 1));
        }
        context.progress.setProgressPosition(i);
    }
    status.finish(QString::fromUtf8("Импорт предложений завершен"));
    return verdict;
}

} // namespace vendra::update
