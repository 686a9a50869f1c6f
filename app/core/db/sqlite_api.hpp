#pragma once

#include <sqlite3.h>

// Every SQLite call the database layer makes.
// clang-format off
#define QUILLON_SQLITE_CALLS(X)                                                          \
    X(bind_double) X(bind_int64) X(bind_null) X(bind_text64) X(changes64) X(close_v2) \
    X(column_bytes) X(column_count) X(column_int64) X(column_text) X(column_type)     \
    X(commit_hook) X(db_config) X(errmsg) X(errstr) X(extended_errcode)               \
    X(extended_result_codes) X(finalize) X(get_autocommit) X(mprintf) X(open_v2)      \
    X(prepare_v2) X(reset) X(rollback_hook) X(step) X(update_hook)
// clang-format on

namespace quillon {

// SQLite's C API from libsqlite3, opened when the first database of the
// process opens instead of with the app library: the window shows before
// start-up opens one.
struct SqliteApi {
#define QUILLON_SQLITE_MEMBER(name) decltype(&sqlite3_##name) name = nullptr;
    QUILLON_SQLITE_CALLS(QUILLON_SQLITE_MEMBER)
#undef QUILLON_SQLITE_MEMBER
    // sqlite3_temp_directory
    char** tempDirectory = nullptr;

    // Loads libsqlite3 the first time; safe from any thread. Throws
    // FailureException with the loader's message when it cannot, and tries
    // again at the next call.
    static const SqliteApi& get();
};

inline const SqliteApi& sqlite() {
    return SqliteApi::get();
}

}  // namespace quillon
