#pragma once

#include <QDate>
#include <cstdint>

namespace vendra::db {
class CatalogueDb;
}

namespace vendra::update {

// How many products a catalogue package brought, made dearer or cheaper, and withdrew.
struct CatalogueChanges {
    std::int64_t added = 0;
    std::int64_t rose = 0;
    std::int64_t fell = 0;
    std::int64_t withdrawn = 0;

    std::int64_t total() const { return added + rose + fell + withdrawn; }
    bool operator==(const CatalogueChanges&) const = default;
};

// The changes of the package of `date`, as the catalogue's history columns hold them.
CatalogueChanges CountCatalogueChanges(db::CatalogueDb& database, const QDate& date);

} // namespace vendra::update
