#include "register/LibPq.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace {

// The name of the library as its runtime package installs it.
constexpr char kLibPqName[] = "libpq.so.5";

struct Loaded {
    LibPq functions;
    std::string failure; // why it could not be loaded; empty when it was
};

Loaded Load()
{
    Loaded loaded;
    void* handle = ::dlopen(kLibPqName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        loaded.failure = std::string("the PostgreSQL client library (") + kLibPqName
            + ", Debian's package libpq5) cannot be loaded: " + (why != nullptr ? why : "unknown");
        return loaded;
    }
    // Kept loaded for the life of the program.
#define PELLAM_LIBPQ_LOAD(name)                                                                    \
    loaded.functions.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));           \
    if (loaded.functions.name == nullptr) {                                                        \
        loaded.failure = std::string("the PostgreSQL client library (") + kLibPqName               \
            + ") has no function " #name;                                                          \
        return loaded;                                                                             \
    }
    PELLAM_LIBPQ_FUNCTIONS(PELLAM_LIBPQ_LOAD)
#undef PELLAM_LIBPQ_LOAD
    return loaded;
}

const Loaded& TheLibrary()
{
    static const Loaded loaded = Load();
    return loaded;
}

} // namespace

Result<const LibPq*> LoadLibPq()
{
    const Loaded& loaded = TheLibrary();
    if (!loaded.failure.empty())
        return Fail(loaded.failure);
    return &loaded.functions;
}

const LibPq& Pq()
{
    const Loaded& loaded = TheLibrary();
    if (!loaded.failure.empty())
        std::abort(); // no connection or result can exist without the library
    return loaded.functions;
}
