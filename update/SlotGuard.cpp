/*
 * Runs a function and passes the text of what it throws to a handler, which must not throw itself.
 */
#include "SlotGuard.h"

#include <exception>

namespace vendra::update {

void RunGuarded(const std::function<void()>& work,
                const std::function<void(const QString& error)>& failed) {
    try {
        work();
    } catch (const std::exception& e) {
        failed(QString::fromUtf8(e.what()));
    } catch (...) {
        failed(QStringLiteral("Unknown error."));
    }
}

} // namespace vendra::update
