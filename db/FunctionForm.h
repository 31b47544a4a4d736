#pragma once

#include <QString>
#include <optional>

namespace vendra::db {

class CatalogueDb;
class Transaction;

// How a database declares the functions of the server library vendrafn: as legacy external
// functions (the catalogue's default) or as routines of the server's UDR plugin. Both forms
// use the same SQL names, argument and result types, and give the same results.
enum class FunctionForm { Udf, Udr };

// The schema script that declares the functions in that form.
QString functionDeclarations(FunctionForm form);

// The form of the database's declaration of the library's functions, as the transaction sees
// it; none when it holds none.
std::optional<FunctionForm> declaredFunctionForm(Transaction& transaction);

// Declares the functions in `form` in one write. Turning external functions into UDR routines
// alters them in place, so views and procedures that use them stay valid; the engine loads the
// module then and refuses the change where it cannot. The way back drops the routines first,
// which the engine refuses while something uses them. Does nothing when the database already
// uses that form.
void switchFunctionForm(CatalogueDb& database, FunctionForm form);

} // namespace vendra::db
