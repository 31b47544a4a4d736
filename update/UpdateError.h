#pragma once

#include "Failure.h"

namespace vendra::update {

// The update download cannot go on: a setting that makes no sense, or a local file that
// cannot be written.
class UpdateError : public FailureError {
public:
    using FailureError::FailureError;
};

} // namespace vendra::update
