#pragma once

#include "Failure.h"

#include <functional>

namespace vendra::update {

// The boundary of a slot whose work can throw: work runs here, and an exception ends it with
// its failure (FailureOf) handed to failed, so that nothing escapes into Qt's frames.
void RunGuarded(const std::function<void()>& work,
                const std::function<void(const Failure& error)>& failed);

} // namespace vendra::update
