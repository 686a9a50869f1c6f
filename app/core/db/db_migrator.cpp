/*
 * Brings a database file to schemaVersion, 5. The stored version picks the path: an equal one
 * returns at once, a higher one throws, 0 creates the current tables directly, and 1 to 4 go
 * through upgrade one step at a time. Each round of the loop runs one step and stores the version
 * it reached in the same transaction. Foreign keys are switched off around step 1, which rebuilds
 * the profile table.
 */
#include "core/db/db_migrator.hpp"

#include "core/db/connection.hpp"
#include "core/db/db_schema.hpp"
#include "core/db/sqlite_failure.hpp"

#include <optional>

namespace quillon {

namespace {

const QString kCopyTable = QStringLiteral("tmp_for_copy_profile_entries");
// Paired by position with kVersion2Sources in the copy of step 1, so both lists must keep the same
// length and order.
const QString kVersion2Columns = QStringLiteral(
    R"("id", "type", "active", "name", "url", "last_update", "update_interval", "upload", "download", )"
    R"("total", "expire", "web_page_url", "support_url")");
// The second place holds the literal 'remote' instead of a column, so every row copied from
// version 1 gets that type.
const QString kVersion2Sources = QStringLiteral(
    R"("id", 'remote', "active", "name", "url", "last_update", "update_interval", "upload", "download", )"
    R"("total", "expire", "web_page_url", "support_url")");

// SQLite refuses to add a column that already exists, so the names are checked first. Rows already
// in the table read NULL in the new column.
void addColumnUnlessPresent(const Connection& c, const QString& table, const QString& column) {
    if (c.columnNames(table).contains(column)) return;
    c.execute(QStringLiteral(R"(ALTER TABLE %1 ADD COLUMN %2 TEXT NULL;)")
                  .arg(Connection::quoted(table), Connection::quoted(column)));
}

// Foreign-key enforcement is off while a table is rebuilt; it can only be
// switched outside a transaction.
class ForeignKeysOff {
public:
    explicit ForeignKeysOff(const Connection& c) : m_connection(c) {
        auto statement = c.prepare(QStringLiteral("PRAGMA foreign_keys;"));
        // Enforcement that was already off stays off: the destructor switches it on only when
        // m_wasOn is true.
        m_wasOn = statement.step() && statement.int64(0) != 0;
        if (m_wasOn) c.execute(QStringLiteral("PRAGMA foreign_keys = OFF;"));
    }
    ~ForeignKeysOff() {
        if (!m_wasOn) return;
        try {
            m_connection.execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
        } catch (...) {
            // The step's own error is the one to report.
        }
    }
    ForeignKeysOff(const ForeignKeysOff&) = delete;
    ForeignKeysOff& operator=(const ForeignKeysOff&) = delete;

private:
    const Connection& m_connection;
    bool m_wasOn = false;
};

}  // namespace

void DbMigrator::migrate(const Connection& c) {
    const int stored = c.userVersion();
    if (stored == schemaVersion) return;
    // A newer build wrote this file: its tables may have another shape, and
    // stamping our version on it would make that build skip its own
    // upgrades. Nothing is written.
    if (stored > schemaVersion)
        throwInvalidData(
            QStringLiteral("The database has version %1, newer than version %2 that this app "
                           "knows; it is left as it is")
                .arg(stored)
                .arg(schemaVersion));
    if (stored == 0) {
        Transaction transaction(c);
        c.execute(db_schema::createProfileEntries());
        c.execute(db_schema::createAppProxyEntries());
        c.setUserVersion(schemaVersion);
        transaction.commit();
        return;
    }
    int current = stored;
    while (current < schemaVersion) {
        std::optional<ForeignKeysOff> keysOff;
        if (current == 1) keysOff.emplace(c);
        Transaction transaction(c);
        const int next = upgrade(c, current);
        c.setUserVersion(next);
        transaction.commit();
        current = next;
    }
}

int DbMigrator::upgrade(const Connection& c, int from) {
    const QString& profiles = db_schema::profileEntries;
    switch (from) {
        case 1:
            c.execute(db_schema::createProfileEntriesVersion2(kCopyTable));
            c.execute(QStringLiteral(R"(INSERT INTO %1 (%2) SELECT %3 FROM %4;)")
                          .arg(Connection::quoted(kCopyTable), kVersion2Columns, kVersion2Sources,
                               Connection::quoted(profiles)));
            // The old table goes only after its rows are copied, and before the rename, because
            // its name is taken until then.
            c.execute(QStringLiteral(R"(DROP TABLE %1;)").arg(Connection::quoted(profiles)));
            c.execute(QStringLiteral(R"(ALTER TABLE %1 RENAME TO %2;)")
                          .arg(Connection::quoted(kCopyTable), Connection::quoted(profiles)));
            return 2;
        case 2:
            c.execute(db_schema::createGeoAssetEntries());
            return 3;
        case 3:
            addColumnUnlessPresent(c, profiles, QStringLiteral("test_url"));
            return 4;
        case 4:
            c.execute(QStringLiteral(R"(DROP TABLE IF EXISTS %1;)")
                          .arg(Connection::quoted(db_schema::geoAssetEntries)));
            // Relies on the column that step 3 added; values stored under test_url carry on as
            // profile_override.
            c.execute(
                QStringLiteral(R"(ALTER TABLE %1 RENAME COLUMN "test_url" TO "profile_override";)")
                    .arg(Connection::quoted(profiles)));
            addColumnUnlessPresent(c, profiles, QStringLiteral("user_override"));
            addColumnUnlessPresent(c, profiles, QStringLiteral("populated_headers"));
            c.execute(db_schema::createAppProxyEntries());
            return 5;
        default:
            throwInvalidData(QStringLiteral("Unknown migration from %1").arg(from));
    }
}

}  // namespace quillon
