/*
 * Detects from the system table rdb$functions which form of the library's functions a database
 * declares, and switches it by running schema scripts. The check, any drops and the scripts share
 * one write's transaction, so the decision rests on the state being changed.
 */
#include "FunctionForm.h"

#include "CatalogueDb.h"
#include "CatalogueSchema.h"
#include "ScriptRunner.h"
#include "Statement.h"
#include "Transaction.h"

#include <QStringList>

namespace vendra::db {

namespace {

// The library's functions in either form: legacy ones by their module, routines by the
// module part of their external name.
constexpr const char* LegacyFunctions = "rdb$legacy_flag = 1 and rdb$module_name = 'vendrafn'";
constexpr const char* UdrRoutines =
    "rdb$engine_name = 'UDR' and rdb$entrypoint starting with 'vendrafn.so!'";

// The condition becomes part of the SQL text, so it must be a fixed string such as the two above.
// count(*) yields one row even when nothing matches.
std::int64_t countFunctions(Transaction& transaction, const char* condition) {
    Statement select(transaction, QStringLiteral("select count(*) from rdb$functions where ") +
                                      QString::fromLatin1(condition));
    select.execute();
    select.fetch();
    return select.value(0).toInt64();
}

// Collects the names completely before returning, so the caller drops functions only after the
// cursor has been read to its end.
QStringList udrRoutines(Transaction& transaction) {
    Statement select(transaction,
                     QStringLiteral("select trim(rdb$function_name) from rdb$functions where ") +
                         QString::fromLatin1(UdrRoutines));
    QStringList names;
    select.execute();
    while (select.fetch())
        names.append(select.value(0).toString());
    return names;
}

// Doubles embedded quotes, so a"b becomes "a""b", and keeps the name's exact case in the drop
// statement.
QString quotedName(QString name) {
    return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

QString functionDeclarations(FunctionForm form) {
    return catalogueSchemaFile(form == FunctionForm::Udr ? QStringLiteral("functions_udr.sql")
                                                         : QStringLiteral("functions.sql"));
}

// UDR routines are looked for first, so a database holding both forms reports Udr.
std::optional<FunctionForm> declaredFunctionForm(Transaction& transaction) {
    if (countFunctions(transaction, UdrRoutines) > 0)
        return FunctionForm::Udr;
    if (countFunctions(transaction, LegacyFunctions) > 0)
        return FunctionForm::Udf;
    return std::nullopt;
}

void switchFunctionForm(CatalogueDb& database, FunctionForm form) {
    database.write([form](WriteWork& work) {
        // A database with neither form compares unequal to both values and goes on to have the
        // functions declared.
        if (declaredFunctionForm(work.transaction()) == form)
            return;
        if (form == FunctionForm::Udf) {
            for (const QString& name : udrRoutines(work.transaction()))
                work.execute(QStringLiteral("drop function ") + quotedName(name));
        }
        ScriptRunner::run(functionDeclarations(form), work);
        // Follows the declarations in both directions, within the same write.
        ScriptRunner::run(catalogueSchemaFile(QStringLiteral("seat_functions.sql")), work);
    });
}

} // namespace vendra::db
