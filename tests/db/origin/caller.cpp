// A library that opens another by bare name, as the engine's libraries do: the system
// searches the folders of this library's RUNPATH ($ORIGIN) for it.
#include <dlfcn.h>

extern "C" void* vendra_open_beside(const char* name) {
    return dlopen(name, RTLD_NOW);
}
