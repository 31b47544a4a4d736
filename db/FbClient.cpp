#include "FbClient.h"

#include "EngineLockFolder.h"
#include "FbStatus.h"
#include "Win1251.h"

#include <dlfcn.h>
#include <vector>

namespace vendra::db {

namespace detail {

FbError toFbError(const Firebird::FbException& e) {
    std::vector<std::intptr_t> codes;
    int systemError = 0;
    const Firebird::IStatus* status = e.getStatus();
    const std::intptr_t* v = status->getErrors();
    while (v && *v != isc_arg_end) {
        const std::intptr_t tag = v[0];
        if (tag == isc_arg_gds)
            codes.push_back(v[1]);
        else if (tag == isc_arg_unix && systemError == 0)
            systemError = static_cast<int>(v[1]);
        v += tag == isc_arg_cstring ? 3 : 2;
    }
    char text[4096] = {};
    FbClient::instance().util()->formatStatus(text, sizeof text - 1,
                                              const_cast<Firebird::IStatus*>(status));
    // The connection's character set: the server's messages and the texts of user exceptions
    // arrive in Windows-1251, whatever the system's locale; the operating system's own text of a
    // failed file operation comes in its locale's encoding (UTF-8), on a line of its own.
    return FbError(std::move(codes), fromUtf8OrWin1251(text, qstrlen(text)), systemError);
}

} // namespace detail

FbClient& FbClient::instance() {
    static FbClient client;
    return client;
}

bool FbClient::load(QString* error) {
    // Once loaded, further calls do nothing; after a failure nothing is kept, so a later call
    // tries afresh.
    if (master_)
        return true;
    // The embedded engine reads its lock folder when it starts.
    UseOwnEngineLockFolder();
    handle_ = dlopen(LibraryName, RTLD_NOW);
    if (!handle_) {
        if (error)
            *error = QString::fromLocal8Bit(dlerror());
        return false;
    }
    using GetMaster = Firebird::IMaster* (*)();
    const auto getMaster = reinterpret_cast<GetMaster>(dlsym(handle_, "fb_get_master_interface"));
    if (!getMaster) {
        // The message is read before dlclose, which could replace it.
        if (error)
            *error = QString::fromLocal8Bit(dlerror());
        dlclose(handle_);
        handle_ = nullptr;
        return false;
    }
    master_ = getMaster();
    return true;
}

Firebird::IMaster* FbClient::master() {
    QString error;
    if (!load(&error))
        throw FbError(QStringLiteral("The Firebird client library %1 cannot be loaded: %2")
                          .arg(QLatin1String(LibraryName), error));
    return master_;
}

Firebird::IProvider* FbClient::provider() {
    if (!provider_)
        provider_ = master()->getDispatcher();
    return provider_;
}

Firebird::IUtil* FbClient::util() {
    return master()->getUtilInterface();
}

// Without a provider there is nothing to stop. The library and master interface stay in place,
// since only the provider is released.
void FbClient::shutdown() {
    if (!provider_)
        return;
    try {
        // The status object must live through the call, which reports its failure as an exception;
        // the provider is released either way.
        detail::FbStatus status;
        provider_->shutdown(&status, 0, fb_shutrsn_app_stopped);
    } catch (const Firebird::FbException&) {
        // Nothing more can be done at the end of the process.
    }
    provider_->release();
    provider_ = nullptr;
}

bool canLoadClientLibrary(const char* name, QString* error) {
    // The program's own client stays loaded: the connection needs it next.
    if (qstrcmp(name, FbClient::LibraryName) == 0)
        return FbClient::instance().load(error);
    void* handle = dlopen(name, RTLD_NOW);
    if (!handle) {
        if (error)
            *error = QString::fromLocal8Bit(dlerror());
        return false;
    }
    // Gives back only this call's reference; a library also loaded elsewhere in the process stays.
    dlclose(handle);
    return true;
}

} // namespace vendra::db
