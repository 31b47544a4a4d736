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
// it now fails without the search. Every other call goes on to the system's dlopen as a jump,
// so that the system sees the real caller and searches its RUNPATH and $ORIGIN: an engine that
// brings its own ICU beside it still finds it.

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

bool isLoaded(std::string_view name) {
    struct Search {
        std::string_view name;
        bool found = false;
    } search{name};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* search = static_cast<Search*>(data);
            const char* slash = std::strrchr(info->dlpi_name, '/');
            search->found = search->found || search->name == (slash ? slash + 1 : info->dlpi_name);
            return 0;
        },
        &search);
    return search.found;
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
        if (isLoaded(name))
            return true;
        Dl_info info;
        link_map* object = nullptr;
        if (!dladdr1(caller, &info, reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP))
            object = nullptr;
        // By the object's file: an object unloaded and another loaded in its place may share
        // the address, never the file and its search path.
        const std::string objectName = object ? object->l_name : "?";
        {
            const std::lock_guard lock(mutex_);
            if (!cacheRead_) {
                readLoaderCache();
                cacheRead_ = true;
            }
            if (cacheNames_.contains(name))
                return true;
            if (const auto known = searchPaths_.find(objectName); known != searchPaths_.end())
                return inFolders(name, known->second);
        }
        std::vector<std::string> folders = searchPathOf(object);
        const std::lock_guard lock(mutex_);
        return inFolders(name,
                         searchPaths_.try_emplace(objectName, std::move(folders)).first->second);
    }

private:
    using Names = std::set<std::string, std::less<>>;

    bool inFolders(const std::string& name, const std::vector<std::string>& folders) {
        return std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
            auto [names, added] = folderNames_.try_emplace(folder);
            if (added)
                readFolder(folder, names->second);
            return names->second.contains(name);
        });
    }

    static void addIfIcu(std::string_view name, Names& names) {
        if (name.starts_with(IcuPrefix))
            names.emplace(name);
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
    bool cacheRead_ = false;
    Names cacheNames_;
    std::map<std::string, Names> folderNames_;
    std::map<std::string, std::vector<std::string>> searchPaths_;
};

IcuFiles& icuFiles() {
    static IcuFiles files;
    return files;
}

// An absolute path that cannot exist fails without a search, and leaves the usual
// "cannot open shared object file" for the caller's dlerror().
void* answerMissingIcu(const char* file, int mode) {
    ++answered;
    return systemDlopen()(("/" + std::string(file)).c_str(), mode);
}

} // namespace

// Which function finishes the caller's dlopen(file, mode).
extern "C" __attribute__((visibility("hidden"))) DlopenFunction
vendra_dlopen_target(const char* file, const void* caller) {
    if (file && !std::strchr(file, '/') && isVersionedIcuName(file) &&
        !icuFiles().exists(file, caller))
        return answerMissingIcu;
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
