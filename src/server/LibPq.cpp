#include "server/LibPq.h"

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

// Each function of LibPq by its name in the library, with the step that
// sets its member to the address found, of the member's own type.
struct Symbol {
    const char* name;
    void (*set)(LibPq& functions, void* address);
};

constexpr Symbol kSymbols[] = {
#define PELLAM_LIBPQ_SYMBOL(name)                                                                  \
    { #name, [](LibPq& functions, void* address) {                                                 \
         functions.name = reinterpret_cast<decltype(&::name)>(address);                            \
     } },
    PELLAM_LIBPQ_FUNCTIONS(PELLAM_LIBPQ_SYMBOL)
#undef PELLAM_LIBPQ_SYMBOL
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
    for (const Symbol& symbol : kSymbols) {
        void* address = ::dlsym(handle, symbol.name);
        if (address == nullptr) {
            loaded.failure = std::string("the PostgreSQL client library (") + kLibPqName
                + ") has no function " + symbol.name;
            return loaded;
        }
        symbol.set(loaded.functions, address);
    }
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
