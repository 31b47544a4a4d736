// The embedded engine's search for an ICU version: some 400 bare names of versions that are
// not installed, each opened with dlopen. Through the program's dlopen, which answers exactly
// those names at once, against the system's dlopen, which searches the library folders for
// each. The installed version is left out, as the engine stops there.

#include "BenchSupport.h"
#include "db/IcuLookups.h"

#include <dlfcn.h>
#include <string>
#include <vector>

using namespace vendra;

namespace {

using DlopenFunction = void* (*)(const char*, int);

std::vector<std::string> probeNames(const std::string& installed) {
    std::vector<std::string> names;
    for (const char* component : {"libicuuc.so.", "libicui18n.so."}) {
        for (int major = 79; major >= 60; --major) {
            for (int minor = 9; minor >= 0; --minor) {
                names.push_back(component + std::to_string(major) + '_' + std::to_string(minor));
                names.push_back(component + std::to_string(major) + std::to_string(minor));
            }
            if (std::to_string(major) != installed)
                names.push_back(component + std::to_string(major));
        }
    }
    return names;
}

void probe(DlopenFunction open, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (void* library = open(name.c_str(), RTLD_NOW))
            dlclose(library);
}

} // namespace

int main(int argc, char** argv) {
    const std::string installed = argc > 1 ? argv[1] : "72";
    const std::vector<std::string> names = probeNames(installed);
    const auto system = reinterpret_cast<DlopenFunction>(dlsym(RTLD_NEXT, "dlopen"));
    const int answeredBefore = db::answeredIcuLookups();
    const std::vector<double> times =
        bench::medianSeconds({[&] { probe(system, names); }, [&] { probe(dlopen, names); }}, 11);
    std::printf("%zu names; %d answered by the program per round\n", names.size(),
                (db::answeredIcuLookups() - answeredBefore) / 11);
    bench::report("the system's dlopen", times[0], times[0], "-");
    bench::report("the program's dlopen", times[1], times[0], "-");
    return 0;
}
