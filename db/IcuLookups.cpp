// The embedded engine's first attach looks for the ICU library by trying version after version
// ("libicuuc.so.5", "libicuuc.so.5_2", "libicuuc.so.52", "libicuuc.so.4_19", ... on to the one
// installed): some 460 failed dlopen calls, each of which searches the library folders and maps
// and unmaps the loader's cache, about 120 ms of the program's start. No setting of the engine
// changes that order.
//
// This program already holds one ICU: Qt's core library links it. So the program's own dlopen,
// which the engine's calls reach because every executable linking vendra_db exports it (see
// CMakeLists.txt), answers a bare "libicu..." name at once when it is not a library already
// loaded, while an ICU is loaded: the engine then settles on Qt's ICU, the one its search would
// have found. Every other call, and every call in a process without ICU, goes to the system's
// dlopen unchanged. (A collation configured for another ICU version in fbintl.conf would not
// find it in this program; the catalogue uses none.)

#include "IcuLookups.h"

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <string_view>

namespace {

std::atomic<int> answered{0};

struct LoadedIcu {
    std::string_view wanted;
    bool anyIcu = false;
    bool wantedLoaded = false;
};

std::string_view baseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool isIcuName(std::string_view name) {
    return name.starts_with("libicu");
}

int inspect(dl_phdr_info* info, size_t, void* data) {
    auto* loaded = static_cast<LoadedIcu*>(data);
    const std::string_view name = baseName(info->dlpi_name);
    loaded->anyIcu = loaded->anyIcu || isIcuName(name);
    loaded->wantedLoaded = loaded->wantedLoaded || name == loaded->wanted;
    return 0;
}

// A bare ICU name that no loaded library has, while some ICU is loaded.
bool isAnotherIcu(const char* file) {
    if (!file || std::strchr(file, '/') || !isIcuName(file))
        return false;
    LoadedIcu loaded{file};
    dl_iterate_phdr(inspect, &loaded);
    return loaded.anyIcu && !loaded.wantedLoaded;
}

using DlopenFunction = void* (*)(const char*, int);

DlopenFunction systemDlopen() {
    static const auto function = reinterpret_cast<DlopenFunction>(dlsym(RTLD_NEXT, "dlopen"));
    return function;
}

} // namespace

extern "C" void* dlopen(const char* file, int mode) noexcept {
    if (isAnotherIcu(file)) {
        ++answered;
        // An absolute path that cannot exist fails without a search, and leaves the usual
        // "cannot open shared object file" for the caller's dlerror().
        return systemDlopen()(("/" + std::string(file)).c_str(), mode);
    }
    return systemDlopen()(file, mode);
}

namespace vendra::db {

int answeredIcuLookups() {
    return answered.load();
}

} // namespace vendra::db
