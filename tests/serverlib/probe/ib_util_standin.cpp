// The one function vendrafn.dll takes from the server's ib_util.dll, for running the library
// outside a server: memory for a text result, which the caller frees with free().
#include <cstdlib>

extern "C" __declspec(dllexport) void* ib_util_malloc(long size) {
    return std::malloc(static_cast<std::size_t>(size));
}
