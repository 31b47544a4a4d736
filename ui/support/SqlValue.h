#pragma once

#include "db/Dataset.h"
#include "db/DbValue.h"

#include <QString>

namespace vendra::ui {

// One value from a SELECT through the data module's qryTempDataSet. On entry V holds the
// statement's text; on success it holds the first column of the first row (NULL becomes the integer
// 0) and the result is true. Any failure shows "Ошибка!", returns false and leaves V as it was.
bool GetSQLValue(db::Dataset& query, db::DbValue& V);

// The database version "major.minor.build"; empty when it cannot be read.
QString GetDatabaseVersion(db::Dataset& query);

} // namespace vendra::ui
