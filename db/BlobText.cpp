/*
 * Decodes the whole text from one piece spanning its full length.
 */
#include "BlobText.h"

#include "Win1251.h"

namespace vendra::db {

QString BlobText::toString() const {
    return fromWin1251(piece(0, length()));
}

} // namespace vendra::db
