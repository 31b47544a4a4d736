/*
 * Carries a database failure and sorts it into the cases callers react to, by looking for known
 * codes anywhere in the list. The classes can overlap: a network error counts both as server
 * unavailable and as connection lost, so the order in which a caller asks matters.
 */
#include "FbError.h"

#include <algorithm>

namespace vendra::db {

FbError::FbError(std::vector<std::intptr_t> codes, const QString& text, int systemError)
    : std::runtime_error(text.toStdString()), codes_(std::move(codes)), text_(text),
      systemError_(systemError) {}

// The code list stays empty, so such an error belongs to none of the classes below.
FbError::FbError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}

bool FbError::has(std::intptr_t code) const {
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

bool FbError::isFileNotFound() const {
    // A general I/O error counts only when no code says the server is unavailable.
    return has(fbcode::IoOpenError) || (has(fbcode::IoError) && !isServerUnavailable());
}

bool FbError::isServerUnavailable() const {
    return has(fbcode::NetworkError) || has(fbcode::NetConnectError) || has(fbcode::Unavailable);
}

bool FbError::isLoginFailure() const {
    return has(fbcode::Login);
}

bool FbError::isUpdateConflict() const {
    return has(fbcode::UpdateConflict) || has(fbcode::Deadlock);
}

bool FbError::isConnectionLost() const {
    return has(fbcode::NetReadError) || has(fbcode::NetWriteError) || has(fbcode::ConnectionLost) ||
           has(fbcode::ConnectionShutdown) || has(fbcode::NetworkError);
}

} // namespace vendra::db
