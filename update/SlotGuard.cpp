/*
 * Runs a callable and passes an exception to a second one as a Failure, with a fixed text when it
 * is not a std::exception.
 */
#include "SlotGuard.h"

#include <exception>

namespace vendra::update {

void RunGuarded(const std::function<void()>& work,
                const std::function<void(const Failure& error)>& failed) {
    try {
        work();
    } catch (const std::exception& e) {
        failed(FailureOf(e));
    } catch (...) {
        failed({.kind = FailureKind::Unexpected, .detail = QStringLiteral("Unknown error.")});
    }
}

} // namespace vendra::update
