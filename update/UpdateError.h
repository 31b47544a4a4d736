#pragma once

#include "TextError.h"

namespace vendra::update {

// The update download cannot go on: a setting that makes no sense, or a local file that
// cannot be written.
class UpdateError : public TextError {
public:
    using TextError::TextError;
};

} // namespace vendra::update
