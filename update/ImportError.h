#pragma once

#include "TextError.h"

#include <QString>
#include <exception>

namespace vendra::update {

// A package could not be read or imported: an unreadable archive, a wrong password, a
// missing member, an information file that makes no sense, or a record that a file step
// could not import. The text says which package, file and record.
class ImportError : public TextError {
public:
    using TextError::TextError;
};

// The text of a failure, as the errors of the access layer and the reader carry it.
QString ErrorText(const std::exception& e);

} // namespace vendra::update
