/*
 * Wraps an SQLite handle and its transactions. `open` yields a configured connection, statements
 * run through `prepare`, and a `Transaction` brackets several of them with BEGIN and COMMIT or
 * ROLLBACK. A `Transaction` keeps a reference to its connection, so the connection must outlive it
 * and stay in place.
 */
#include "core/db/connection.hpp"

#include "core/db/sqlite_api.hpp"
#include "core/db/sqlite_failure.hpp"
#include "core/model/failure.hpp"

#include <utility>

namespace quillon {

Connection Connection::open(const QString& path) {
    sqlite3* db = nullptr;
    const int code = sqlite().open_v2(path.toUtf8().constData(), &db,
                                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite can hand out a handle even when opening fails; it carries the error details and still
    // needs closing. The failure is therefore built before `close_v2`. The mask keeps the primary
    // code: extended code 526 & 0xff gives 14. Without a handle, the code alone supplies the text,
    // and closing null does nothing.
    if (code != SQLITE_OK) {
        SqliteFailure failure{code & 0xff,
                              db ? sqlite().extended_errcode(db) : code,
                              QString::fromUtf8(db ? sqlite().errmsg(db) : sqlite().errstr(code)),
                              {}};
        sqlite().close_v2(db);
        throw FailureException(std::move(failure));
    }
    sqlite().extended_result_codes(db, 1);
    // Without this, SQLite reads a double-quoted name it can't resolve as a
    // text: a missing column would read as its own name instead of failing.
    sqlite().db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite().db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    return Connection(db);
}

Connection::~Connection() {
    sqlite().close_v2(m_db);
}

// Leaves null in `other`, so its destructor closes nothing and the handle has one owner.
Connection::Connection(Connection&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stepObserver(std::move(other.m_stepObserver)) {}

void Connection::execute(const QString& sql, std::initializer_list<SqlValue> values) const {
    prepare(sql).bindAll(values).run();
}

int Connection::userVersion() const {
    auto statement = prepare(QStringLiteral("PRAGMA user_version;"));
    return statement.step() ? int(statement.int64(0)) : 0;
}

void Connection::setUserVersion(int version) const {
    // A pragma takes no parameters; the value is a number of ours.
    execute(QStringLiteral("PRAGMA user_version = %1;").arg(version));
}

qint64 Connection::changes() const {
    return sqlite().changes64(m_db);
}

// SQLite turns autocommit off at BEGIN and on again when the transaction ends, even if it ended by
// itself after an error.
bool Connection::inTransaction() const {
    return sqlite().get_autocommit(m_db) == 0;
}

QStringList Connection::columnNames(const QString& table) const {
    auto statement = prepare(QStringLiteral("SELECT name FROM pragma_table_info(?);"));
    statement.bind(1, table);
    QStringList names;
    while (statement.step()) names << statement.text(0);
    return names;
}

// For example, a"b becomes "a""b".
QString Connection::quoted(const QString& identifier) {
    QString inner = identifier;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// SQLite refuses a BEGIN inside an open transaction, so these do not nest.
Transaction::Transaction(const Connection& connection) : m_connection(connection) {
    m_connection.execute(QStringLiteral("BEGIN;"));
}

Transaction::~Transaction() {
    if (m_done || !m_connection.inTransaction()) return;
    try {
        m_connection.execute(QStringLiteral("ROLLBACK;"));
    } catch (...) {
        // SQLite already ended it (an error that rolls back by itself).
    }
}

// `m_done` is set only after COMMIT succeeds. If it throws, the destructor still rolls back
// whatever is open.
void Transaction::commit() {
    m_connection.execute(QStringLiteral("COMMIT;"));
    m_done = true;
}

}  // namespace quillon
