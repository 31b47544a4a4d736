#pragma once

// Internal to the access layer: the status object of one client call sequence, and the
// translation of the client's exception into FbError.

#include "FbClient.h"
#include "FbError.h"

#include <firebird/Interface.h>

namespace vendra::db::detail {

class FbStatus {
public:
    FbStatus() : wrapper_(FbClient::instance().master()->getStatus()) {}
    ~FbStatus() { wrapper_.dispose(); }
    FbStatus(const FbStatus&) = delete;
    FbStatus& operator=(const FbStatus&) = delete;
    Firebird::ThrowStatusWrapper* operator&() { return &wrapper_; }

private:
    Firebird::ThrowStatusWrapper wrapper_;
};

FbError toFbError(const Firebird::FbException& e);

// Runs a sequence of client calls, turning the client's exception into FbError.
template <typename F> decltype(auto) call(F&& f) {
    try {
        return f();
    } catch (const Firebird::FbException& e) {
        throw toFbError(e);
    }
}

} // namespace vendra::db::detail
