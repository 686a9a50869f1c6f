// Upgrades a database file and dies without any clean-up the moment SQLite
// starts the first statement containing the given text, as a crash or a
// power cut in the middle of an upgrade would.
//   db_crash_probe <file> <statement text>
#include "core/db/connection.hpp"
#include "core/db/db_migrator.hpp"

#include <sqlite3.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

const char* marker = nullptr;

int onTrace(unsigned, void*, void*, void* sql) {
    if (std::strstr(static_cast<const char*>(sql), marker)) _exit(3);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    marker = argv[2];
    try {
        auto connection = quillon::Connection::open(QString::fromLocal8Bit(argv[1]));
        sqlite3_trace_v2(connection.handle(), SQLITE_TRACE_STMT, &onTrace, nullptr);
        quillon::DbMigrator::migrate(connection);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;  // the statement never came
}
