#pragma once

#include <QString>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace vendra::db {

// A failure reported by the Firebird client or server: the status vector's error codes
// (isc_* / gds codes, in order) and the formatted text, lines joined by "\n-" as the
// server's own tools print it.
class FbError : public std::runtime_error {
public:
    // systemError: the operating system's error number that the status carries (errno of a
    // failed file operation), 0 when it carries none.
    FbError(std::vector<std::intptr_t> codes, const QString& text, int systemError = 0);
    // An error raised by this layer itself (no status vector).
    explicit FbError(const QString& text);

    const std::vector<std::intptr_t>& codes() const { return codes_; }
    const QString& text() const { return text_; }
    int systemError() const { return systemError_; }
    bool has(std::intptr_t code) const;

    // Classification used by the start-up's failure handling.
    bool isFileNotFound() const;      // database file missing or unreadable
    bool isServerUnavailable() const; // no server answers, or no provider can serve the path
    bool isLoginFailure() const;      // unknown user or wrong password
    bool isUpdateConflict() const;    // two writers on one row (nowait transactions)
    bool isConnectionLost() const;    // the server went away under an attachment

private:
    std::vector<std::intptr_t> codes_;
    QString text_;
    int systemError_ = 0;
};

// Status codes used by callers; the values are Firebird's (see iberror.h).
namespace fbcode {
constexpr std::intptr_t BadDbFormat = 335544323;
constexpr std::intptr_t ConversionError = 335544334;
constexpr std::intptr_t Deadlock = 335544336;
constexpr std::intptr_t IoError = 335544344;
constexpr std::intptr_t LockConflict = 335544345;
constexpr std::intptr_t Unavailable = 335544375;
constexpr std::intptr_t UpdateConflict = 335544451;
constexpr std::intptr_t Login = 335544472;
constexpr std::intptr_t NetworkError = 335544721;
constexpr std::intptr_t NetConnectError = 335544722;
constexpr std::intptr_t IoOpenError = 335544734;
constexpr std::intptr_t UniqueKeyViolation = 335544665;
constexpr std::intptr_t ForeignKey = 335544466;
constexpr std::intptr_t StringTruncation = 335544914;
constexpr std::intptr_t LockTimeout = 335544510;
constexpr std::intptr_t AlreadyOpened = 335545107;
constexpr std::intptr_t NetReadError = 335544726;
constexpr std::intptr_t NetWriteError = 335544727;
constexpr std::intptr_t ConnectionLost = 335544741;
constexpr std::intptr_t ConnectionShutdown = 335544856;
constexpr std::intptr_t NoPrivilege = 335544352;
} // namespace fbcode

} // namespace vendra::db
