// The embedded engine's first attach looks for the ICU library by trying version after version
// ("libicuuc.so.5", "libicuuc.so.5_2", "libicuuc.so.52", "libicuuc.so.4_19", ... on to the one
// installed): some 460 failed dlopen calls, each of which searches the library folders and maps
// and unmaps the loader's cache, about 120 ms of the program's start. No setting of the engine
// changes that order.
//
// The program's own dlopen, which the engine's calls reach because every executable linking
// vendra_db exports it (see CMakeLists.txt), answers exactly that probe at once: a bare name in
// the ICU pattern ("libicu" + component + ".so." + version) that no folder of the caller's
// search path holds and that the loader's cache does not name. Such a call would fail anyway;
// it now fails without the search, and without the system's dlopen, which would still compare
// the name with every loaded object's: the program's dlerror, exported beside it, tells the
// caller the usual "cannot open shared object file". Every other call goes on to the system's
// dlopen as a jump, so that the system sees the real caller and searches its RUNPATH and
// $ORIGIN: an engine that brings its own ICU beside it still finds it.
//
// What a probe needs to know (the ICU objects loaded, the object that calls) is kept while
// nothing is loaded or unloaded, so that a probe costs a look-up, not a walk of every object.

#include "IcuLookups.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <link.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::atomic<int> answered{0};

constexpr std::string_view IcuPrefix = "libicu";

// "libicu" + letters and digits + ".so." + a version of digits, dots and underscores.
bool isVersionedIcuName(std::string_view name) {
    if (!name.starts_with(IcuPrefix))
        return false;
    const auto so = name.find(".so.", IcuPrefix.size());
    if (so == std::string_view::npos || so == IcuPrefix.size())
        return false;
    const auto isAlnum = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    const std::string_view component = name.substr(IcuPrefix.size(), so - IcuPrefix.size());
    const std::string_view version = name.substr(so + 4);
    return std::all_of(component.begin(), component.end(), isAlnum) && !version.empty() &&
           std::all_of(version.begin(), version.end(),
                       [](char c) { return (c >= '0' && c <= '9') || c == '_' || c == '.'; });
}

using DlopenFunction = void* (*)(const char*, int);

DlopenFunction systemDlopen() {
    static const auto function = reinterpret_cast<DlopenFunction>(dlsym(RTLD_NEXT, "dlopen"));
    return function;
}

// The loader's count of objects loaded and unloaded: what was learnt of the loaded objects
// holds while it stays the same.
struct LoadGeneration {
    unsigned long long adds = 0;
    unsigned long long subs = 0;
    bool operator==(const LoadGeneration&) const = default;
};

LoadGeneration loadGeneration() {
    LoadGeneration generation;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t size, void* data) {
            if (size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof(info->dlpi_subs))
                *static_cast<LoadGeneration*>(data) = {info->dlpi_adds, info->dlpi_subs};
            return 1; // the counts come with the first object
        },
        &generation);
    return generation;
}

using Names = std::set<std::string, std::less<>>;

void addIfIcu(std::string_view name, Names& names) {
    if (name.starts_with(IcuPrefix))
        names.emplace(name);
}

// The file names of the ICU objects loaded now.
Names loadedIcuNames() {
    Names names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const char* slash = std::strrchr(info->dlpi_name, '/');
            addIfIcu(slash ? slash + 1 : info->dlpi_name, *static_cast<Names*>(data));
            return 0;
        },
        &names);
    return names;
}

// The object holding caller, or null.
link_map* objectHolding(const void* caller) {
    Dl_info info;
    link_map* object = nullptr;
    if (!dladdr1(caller, &info, reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP))
        return nullptr;
    return object;
}

// The folders the system searches for a bare name dlopened by the object holding caller:
// LD_LIBRARY_PATH, its RUNPATH or RPATH with $ORIGIN expanded, the system's folders.
std::vector<std::string> searchPathOf(link_map* object) {
    std::vector<std::string> folders;
    Dl_serinfo size;
    if (!object || dlinfo(object, RTLD_DI_SERINFOSIZE, &size) != 0)
        return folders;
    std::vector<std::max_align_t> buffer(size.dls_size / sizeof(std::max_align_t) + 1);
    auto* path = reinterpret_cast<Dl_serinfo*>(buffer.data());
    *path = size;
    if (dlinfo(object, RTLD_DI_SERINFOSIZE, path) != 0 ||
        dlinfo(object, RTLD_DI_SERINFO, path) != 0)
        return folders;
    for (unsigned i = 0; i < path->dls_cnt; ++i)
        folders.emplace_back(path->dls_serpath[i].dls_name);
    return folders;
}

// The ICU file names that exist: read once per folder, and once from the loader's cache.
// The loader's own lock is never taken while this one is held: a library's constructor,
// run under the loader's lock, may call dlopen.
class IcuFiles {
public:
    bool exists(const std::string& name, const void* caller) {
        const LoadGeneration generation = loadGeneration();
        std::optional<bool> loaded;
        std::optional<std::string> objectName;
        {
            const std::lock_guard lock(mutex_);
            if (!(generation == generation_)) {
                generation_ = generation;
                loaded_.reset();
                callerObjects_.clear();
            }
            if (loaded_)
                loaded = loaded_->contains(name);
            if (const auto known = callerObjects_.find(caller); known != callerObjects_.end())
                objectName = known->second;
        }
        // Learnt without the lock, and kept only if nothing was loaded or unloaded meanwhile.
        std::optional<Names> learnt;
        if (!loaded) {
            learnt = loadedIcuNames();
            loaded = learnt->contains(name);
        }
        link_map* object = nullptr;
        if (!objectName) {
            object = objectHolding(caller);
            // By the object's file: an object unloaded and another loaded in its place may
            // share the address, never the file and its search path.
            objectName = object ? object->l_name : "?";
        }
        {
            const std::lock_guard lock(mutex_);
            if (generation == generation_) {
                if (learnt)
                    loaded_ = std::move(learnt);
                callerObjects_.try_emplace(caller, *objectName);
            }
            if (*loaded)
                return true;
            if (!cacheRead_) {
                readLoaderCache();
                cacheRead_ = true;
            }
            if (cacheNames_.contains(name))
                return true;
            if (const auto known = searchPaths_.find(*objectName); known != searchPaths_.end())
                return inFolders(name, known->second);
        }
        if (!object)
            object = objectHolding(caller);
        std::vector<std::string> folders = searchPathOf(object);
        const std::lock_guard lock(mutex_);
        return inFolders(name,
                         searchPaths_.try_emplace(*objectName, std::move(folders)).first->second);
    }

private:
    bool inFolders(const std::string& name, const std::vector<std::string>& folders) {
        return std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
            auto [names, added] = folderNames_.try_emplace(folder);
            if (added)
                readFolder(folder, names->second);
            return names->second.contains(name);
        });
    }

    // /etc/ld.so.cache holds the names it maps as zero-ended strings.
    void readLoaderCache() {
        std::ifstream file("/etc/ld.so.cache", std::ios::binary);
        const std::string cache{std::istreambuf_iterator<char>(file), {}};
        for (auto at = cache.find(IcuPrefix); at != std::string::npos;
             at = cache.find(IcuPrefix, at + 1)) {
            if (at == 0 || cache[at - 1] == '\0' || cache[at - 1] == '/')
                addIfIcu(std::string_view(cache.c_str() + at), cacheNames_);
        }
    }

    static void readFolder(const std::string& folder, Names& names) {
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
        if (!dir)
            return;
        while (const dirent* entry = readdir(dir.get()))
            addIfIcu(entry->d_name, names);
    }

    std::mutex mutex_;
    LoadGeneration generation_;
    std::optional<Names> loaded_;
    std::map<const void*, std::string> callerObjects_;
    bool cacheRead_ = false;
    Names cacheNames_;
    std::map<std::string, Names> folderNames_;
    std::map<std::string, std::vector<std::string>> searchPaths_;
};

IcuFiles& icuFiles() {
    static IcuFiles files;
    return files;
}

using DlerrorFunction = char* (*)();

// Looked up before any dlopen or dlerror of the program needs it (see below): a dlsym that
// succeeds clears the failure a caller is about to ask dlerror for.
DlerrorFunction systemDlerror() {
    static const auto function = reinterpret_cast<DlerrorFunction>(dlsym(RTLD_NEXT, "dlerror"));
    return function;
}

const bool systemFunctionsFound = systemDlerror() && systemDlopen();

// The text of this thread's last answered probe, for dlerror, while it is the last failure.
thread_local std::string answeredFailure;
thread_local bool answeredFailurePending = false;

// Fails as the system's search would, with the system's words for dlerror().
void* answerMissingIcu(const char* file, int) {
    ++answered;
    const DlerrorFunction system = systemDlerror();
    system(); // an older failure is behind this one
    answeredFailure =
        std::string(file) + ": cannot open shared object file: No such file or directory";
    answeredFailurePending = true;
    return nullptr;
}

} // namespace

// The system's dlerror, or the answered probe's failure when nothing failed after it.
extern "C" char* dlerror() noexcept {
    char* const system = systemDlerror()();
    if (!answeredFailurePending)
        return system;
    answeredFailurePending = false;
    return system ? system : answeredFailure.data();
}

// Which function finishes the caller's dlopen(file, mode).
extern "C" __attribute__((visibility("hidden"))) DlopenFunction
vendra_dlopen_target(const char* file, const void* caller) {
    if (file && !std::strchr(file, '/') && isVersionedIcuName(file) &&
        !icuFiles().exists(file, caller))
        return answerMissingIcu;
    systemDlerror(); // in case a library's constructor calls dlopen before the program starts
    return systemDlopen();
}

#ifndef __x86_64__
#error "dlopen's jump to the system's dlopen is written for x86-64"
#endif

// dlopen keeps its arguments and the caller's return address: it asks vendra_dlopen_target
// (with that address as the caller) and jumps to the answer, which returns to the caller.
asm(R"(
    .text
    .globl dlopen
    .type dlopen, @function
dlopen:
    .cfi_startproc
    pushq %rdi
    .cfi_adjust_cfa_offset 8
    pushq %rsi
    .cfi_adjust_cfa_offset 8
    subq $8, %rsp
    .cfi_adjust_cfa_offset 8
    movq 24(%rsp), %rsi
    call vendra_dlopen_target
    addq $8, %rsp
    .cfi_adjust_cfa_offset -8
    popq %rsi
    .cfi_adjust_cfa_offset -8
    popq %rdi
    .cfi_adjust_cfa_offset -8
    jmp *%rax
    .cfi_endproc
    .size dlopen, .-dlopen
)");

namespace vendra::db {

int answeredIcuLookups() {
    return answered.load();
}

} // namespace vendra::db
