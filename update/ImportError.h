#pragma once

#include "Failure.h"

namespace vendra::update {

// A package could not be read or imported: an unreadable archive, a wrong password, a
// missing member, an information file that makes no sense, or a record that a file step
// could not import. The failure says which package, file, record and field.
class ImportError : public FailureError {
public:
    using FailureError::FailureError;
};

} // namespace vendra::update
