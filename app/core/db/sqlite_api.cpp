/*
 * Loads libsqlite3 at run time and fills one table of function pointers that the whole process
 * shares.
 */
#include "core/db/sqlite_api.hpp"

#include "core/utils/shared_library.hpp"

namespace quillon {

namespace {

SqliteApi load() {
    void* library = SharedLibrary::open(QStringLiteral("libsqlite3.so.0"));
    SqliteApi api;
#define QUILLON_SQLITE_BIND(name) SharedLibrary::bind(api.name, library, "sqlite3_" #name);
    QUILLON_SQLITE_CALLS(QUILLON_SQLITE_BIND)
#undef QUILLON_SQLITE_BIND
    api.tempDirectory =
        static_cast<char**>(SharedLibrary::require(library, "sqlite3_temp_directory"));
    return api;
}

}  // namespace

const SqliteApi& SqliteApi::get() {
    // A throw from load leaves the static uninitialised, so the next call runs load again.
    static const SqliteApi api = load();
    return api;
}

}  // namespace quillon
