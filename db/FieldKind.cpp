/*
 * Picks a default grid width in characters from a field's kind; declaredLength counts for text
 * alone, and the kinds that break out of the switch share a width of 10.
 */
#include "FieldKind.h"

namespace vendra::db {

int defaultDisplayWidth(FieldKind kind, int declaredLength) {
    switch (kind) {
    case FieldKind::Text:
        return declaredLength;
    case FieldKind::Integer:
        return 11;
    case FieldKind::Boolean:
        return 5;
    case FieldKind::DateTime:
        return 18;
    case FieldKind::Decimal:
    case FieldKind::Float:
    case FieldKind::Currency:
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::Blob:
        break;
    }
    return 10;
}

} // namespace vendra::db
