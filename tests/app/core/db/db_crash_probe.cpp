// Dies without any clean-up the moment SQLite starts the first statement
// containing the given text, as a crash or a power cut would.
//   db_crash_probe <file> <statement text>
//     upgrades the database file;
//   db_crash_probe --writer <directory> <statement text>
//     opens the database in <directory> as the app does and writes: three
//     profiles, each in a transaction of its own, then one transaction that
//     adds a fourth and renames the first.
#include "core/db/connection.hpp"
#include "core/db/db.hpp"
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

void insertProfile(const quillon::Connection& c, const QString& id) {
    c.execute(QStringLiteral("INSERT INTO profile_entries (id, type, active, name, last_update) "
                             "VALUES (?, 'remote', 0, ?, '2024-05-01T10:00:00.000Z');"),
              {id, QStringLiteral("name ") + id});
}

void write(const quillon::Connection& c) {
    for (const char* id : {"r1", "r2", "r3"}) {
        quillon::Transaction tx(c);
        insertProfile(c, QString::fromLatin1(id));
        tx.commit();
    }
    quillon::Transaction tx(c);
    insertProfile(c, QStringLiteral("r4"));
    c.execute(QStringLiteral("UPDATE profile_entries SET name = 'renamed' WHERE id = 'r1';"));
    tx.commit();
}

}  // namespace

int main(int argc, char** argv) {
    const bool writer = argc == 4 && std::strcmp(argv[1], "--writer") == 0;
    if (argc != 3 && !writer) return 2;
    marker = argv[argc - 1];
    try {
        const QString target = QString::fromLocal8Bit(argv[argc - 2]);
        auto connection = writer ? quillon::Db::openFile(target) : quillon::Connection::open(target);
        sqlite3_trace_v2(connection.handle(), SQLITE_TRACE_STMT, &onTrace, nullptr);
        if (writer)
            write(connection);
        else
            quillon::DbMigrator::migrate(connection);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;  // the statement never came
}
