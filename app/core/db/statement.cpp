/*
 * Wraps one SQLite prepared statement from compiling to finalising. The constructor compiles the
 * text, bind and bindAll fill the parameters, step or run executes, and the column readers look at
 * the row that the last true step left current. Any result code that is not a success goes through
 * raise, which collects SQLite's own details from the connection's handle. That handle and the
 * Connection are borrowed, so the Connection must outlive the statement.
 */
#include "core/db/statement.hpp"

#include "core/db/connection.hpp"
#include "core/db/sqlite_api.hpp"
#include "core/db/sqlite_failure.hpp"
#include "core/model/failure.hpp"

#include <utility>

namespace quillon {

QString sqlValueText(const SqlValue& value) {
    if (std::holds_alternative<qint64>(value)) return QString::number(std::get<qint64>(value));
    // This form keeps six significant digits, so 1234567.0 gives 1.23457e+06; it is text for
    // reading, not for storing.
    if (std::holds_alternative<double>(value)) return QString::number(std::get<double>(value));
    if (std::holds_alternative<QString>(value)) return std::get<QString>(value);
    return QStringLiteral("NULL");
}

Statement::Statement(const Connection& connection, const QString& sql)
    : m_connection(&connection), m_db(connection.handle()), m_sql(sql) {
    const QByteArray utf8 = sql.toUtf8();
    const int code =
        sqlite().prepare_v2(m_db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
    // A throw here skips the destructor, but SQLite leaves the handle null when preparing fails,
    // so nothing is left to finalise.
    if (code != SQLITE_OK) raise(code);
}

Statement::~Statement() {
    // SQLite ignores a null handle, which is what a moved-from statement holds.
    sqlite().finalize(m_stmt);
}

Statement::Statement(Statement&& other) noexcept
    : m_connection(other.m_connection),
      m_db(other.m_db),
      m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_sql(std::move(other.m_sql)) {}

void Statement::raise(int code) const {
    // The low byte of an extended code is its primary code: 1555 & 0xff is 19.
    throw FailureException(SqliteFailure{code & 0xff, sqlite().extended_errcode(m_db),
                                         QString::fromUtf8(sqlite().errmsg(m_db)), m_sql});
}

Statement& Statement::bind(int index, const SqlValue& value) {
    int code = SQLITE_OK;
    if (std::holds_alternative<qint64>(value)) {
        code = sqlite().bind_int64(m_stmt, index, std::get<qint64>(value));
    } else if (std::holds_alternative<double>(value)) {
        code = sqlite().bind_double(m_stmt, index, std::get<double>(value));
    } else if (std::holds_alternative<QString>(value)) {
        const QByteArray utf8 = std::get<QString>(value).toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, needed because utf8 goes at the end of
        // this branch while the binding stays.
        code = sqlite().bind_text64(m_stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                    SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
        code = sqlite().bind_null(m_stmt, index);
    }
    if (code != SQLITE_OK) raise(code);
    return *this;
}

Statement& Statement::bindAll(std::initializer_list<SqlValue> values) {
    int index = 1;
    for (const auto& value : values) bind(index++, value);
    return *this;
}

bool Statement::step() {
    const int code = sqlite().step(m_stmt);
    // The connection is told before the code is judged, so it also hears of steps that fail.
    m_connection->stepped();
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    raise(code);
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    // The result is dropped because it only repeats the last step's error, which step has already
    // thrown.
    sqlite().reset(m_stmt);
}

int Statement::columnCount() const {
    return sqlite().column_count(m_stmt);
}

bool Statement::isNull(int column) const {
    return sqlite().column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 Statement::int64(int column) const {
    return sqlite().column_int64(m_stmt, column);
}

QString Statement::text(int column) const {
    // The text is fetched before its length, since fetching may convert the value and change its
    // byte count.
    const auto* data = reinterpret_cast<const char*>(sqlite().column_text(m_stmt, column));
    return QString::fromUtf8(data, sqlite().column_bytes(m_stmt, column));
}

std::optional<qint64> Statement::optionalInt64(int column) const {
    if (isNull(column)) return std::nullopt;
    return int64(column);
}

std::optional<QString> Statement::optionalText(int column) const {
    if (isNull(column)) return std::nullopt;
    return text(column);
}

}  // namespace quillon
