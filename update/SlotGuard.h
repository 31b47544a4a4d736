#pragma once

#include <QString>
#include <functional>

namespace vendra::update {

// The boundary of a slot whose work can throw: work runs here, and an exception ends it with
// its text handed to failed, so that nothing escapes into Qt's frames.
void RunGuarded(const std::function<void()>& work,
                const std::function<void(const QString& error)>& failed);

} // namespace vendra::update
