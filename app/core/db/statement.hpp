#pragma once

#include "core/db/sql_value.hpp"

#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace quillon {

class Connection;

// One prepared statement. Values reach SQLite only as bound parameters;
// the statement is finalised when this goes.
class Statement {
public:
    // Prepares `sql`; throws a SqliteFailure when SQLite refuses it.
    Statement(const Connection& connection, const QString& sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, as in SQLite.
    Statement& bind(int index, const SqlValue& value);
    Statement& bindAll(std::initializer_list<SqlValue> values);

    // Runs one step: true when a row is ready, false when done. Throws a
    // SqliteFailure on an error.
    bool step();
    // Steps until done.
    void run();
    // Ready to run again, bindings kept.
    void reset();

    int columnCount() const;
    bool isNull(int column) const;
    qint64 int64(int column) const;
    QString text(int column) const;
    std::optional<qint64> optionalInt64(int column) const;
    std::optional<QString> optionalText(int column) const;

    const QString& sql() const { return m_sql; }

private:
    [[noreturn]] void raise(int code) const;

    const Connection* m_connection = nullptr;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;
};

}  // namespace quillon
