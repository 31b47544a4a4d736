#pragma once

// The catalogue package's kind with one more step at its end, which records how many of the
// products' indexes the import ran without (and, when asked, the page buffers of the engine's
// cache) and may fail the import.

#include "db/CatalogueDb.h"
#include "db/Statement.h"
#include "update/ImportContext.h"
#include "update/PackageKind.h"

#include <stdexcept>

namespace vendra::test {

inline constexpr const char* InactiveProductIndexes =
    "select count(*) from rdb$indices where rdb$relation_name = 'PRODUCTS' "
    "and rdb$index_inactive = 1";

inline update::PackageKind CatalogueKindProbingIndexes(int& inactive, bool failAtEnd = false,
                                                       int* buffers = nullptr) {
    update::PackageKind kind = update::CataloguePackage();
    kind.steps.push_back([&inactive, failAtEnd, buffers](update::ImportContext& context) {
        if (buffers)
            *buffers = context.data.database.connection().pageCache().buffers;
        context.data.database.write([&](db::WriteWork& work) {
            db::Statement statement(work.transaction(), InactiveProductIndexes);
            statement.execute();
            inactive = statement.fetch() ? statement.value(0).toInt() : -1;
            statement.close();
        });
        if (failAtEnd)
            throw std::runtime_error("the last step failed");
    });
    return kind;
}

} // namespace vendra::test
