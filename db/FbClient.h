#pragma once

#include <QString>

namespace Firebird {
class IMaster;
class IProvider;
class IUtil;
class IStatus;
} // namespace Firebird

namespace vendra::db {

// The Firebird client library, loaded at run time so that a machine without it can be
// told so instead of failing to start. One instance per process.
class FbClient {
public:
    static constexpr const char* LibraryName = "libfbclient.so.2";

    static FbClient& instance();

    // Tries to load the library once more if it is not loaded yet. Never throws.
    bool load(QString* error = nullptr);
    bool isLoaded() const { return master_ != nullptr; }

    // The interfaces below load the library on first use and throw FbError if it is missing.
    Firebird::IMaster* master();
    Firebird::IProvider* provider();
    Firebird::IUtil* util();

    // Ends the client's (and an embedded engine's) work; call before the process exits.
    void shutdown();

    FbClient(const FbClient&) = delete;
    FbClient& operator=(const FbClient&) = delete;

private:
    FbClient() = default;
    ~FbClient() = default;
    void* handle_ = nullptr;
    Firebird::IMaster* master_ = nullptr;
    Firebird::IProvider* provider_ = nullptr;
};

// Shuts the client down when the owning scope (main, a test run) ends.
struct FbClientScope {
    FbClientScope() = default;
    FbClientScope(const FbClientScope&) = delete;
    FbClientScope& operator=(const FbClientScope&) = delete;
    ~FbClientScope() { FbClient::instance().shutdown(); }
};

// Says whether the library can be loaded: the start-up check. The program's client library
// (LibraryName) stays loaded for the connection; another one is released again.
bool canLoadClientLibrary(const char* name = FbClient::LibraryName, QString* error = nullptr);

} // namespace vendra::db
