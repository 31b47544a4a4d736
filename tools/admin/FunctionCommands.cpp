// set-functions: the form in which a database declares the functions of vendrafn.

#include "AdminCommand.h"
#include "db/CatalogueDb.h"
#include "db/FunctionForm.h"

namespace vendra::admin {
namespace {

int setFunctions(const QStringList& args) {
    if (args.size() != 2)
        return UsageError;
    // Lower case first, so "UDR" and "udr" are the same form in both comparisons below.
    const QString form = args[1].toLower();
    if (form != QLatin1String("udf") && form != QLatin1String("udr")) {
        err() << "vendra-admin set-functions: \"" << args[1] << "\" is no form (udf or udr)\n";
        return UsageError;
    }
    // Attached only after the form is known to be valid, so a misspelled one never reaches the
    // database.
    db::CatalogueDb database;
    database.attach(adminConnection(args[0]));
    // Only two values get past the check above, so whatever is not "udr" here is "udf".
    db::switchFunctionForm(database, form == QLatin1String("udr") ? db::FunctionForm::Udr
                                                                  : db::FunctionForm::Udf);
    out() << "The functions of vendrafn are declared as " << form.toUpper() << "\n";
    return Success;
}

const AdminCommandRegistrar functions{
    {"set-functions", "CONNECTION udf|udr",
     "declare vendrafn's functions as external functions (udf) or UDR routines (udr)",
     setFunctions}};

} // namespace
} // namespace vendra::admin
