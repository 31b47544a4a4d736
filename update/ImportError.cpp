/*
 * Turns a caught exception into text for messages, taking the QString that the known error types
 * carry and falling back to what(), read as UTF-8.
 */
#include "ImportError.h"

#include "TextFileParser.h"
#include "db/FbError.h"

namespace vendra::update {

QString ErrorText(const std::exception& e) {
    if (const auto* error = dynamic_cast<const ImportError*>(&e))
        return error->text();
    if (const auto* error = dynamic_cast<const db::FbError*>(&e))
        return error->text();
    if (const auto* error = dynamic_cast<const TextFileError*>(&e))
        return error->text();
    return QString::fromUtf8(e.what());
}

} // namespace vendra::update
