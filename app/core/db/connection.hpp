#pragma once

#include "core/db/statement.hpp"

#include <QString>
#include <QStringList>

#include <functional>

struct sqlite3;

namespace quillon {

// One open SQLite database. Used by one thread at a time; closed when this
// goes.
class Connection {
public:
    // Opens the file for reading and writing, creating it when missing.
    // Throws a SqliteFailure when SQLite cannot open it.
    static Connection open(const QString& path);

    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&&) = delete;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Statement prepare(const QString& sql) const { return Statement(*this, sql); }
    // Runs one statement with the given parameters to its end.
    void execute(const QString& sql, std::initializer_list<SqlValue> values = {}) const;

    int userVersion() const;
    void setUserVersion(int version) const;
    // Rows changed by the latest INSERT, UPDATE or DELETE.
    qint64 changes() const;
    // True while a transaction is open.
    bool inTransaction() const;
    // The column names of a table, in their order.
    QStringList columnNames(const QString& table) const;

    // A table or column name as SQL writes it: in double quotes, inner
    // quotes doubled.
    static QString quoted(const QString& identifier);

    sqlite3* handle() const { return m_db; }

    // Called after every step of every statement, on the connection's thread:
    // the moment a COMMIT (or an autocommit statement) is known to be done.
    void setStepObserver(std::function<void()> observer) { m_stepObserver = std::move(observer); }
    void stepped() const {
        if (m_stepObserver) m_stepObserver();
    }

private:
    explicit Connection(sqlite3* db) : m_db(db) {}

    sqlite3* m_db = nullptr;
    std::function<void()> m_stepObserver;
};

// A transaction on a connection: begun when made, committed by commit(),
// rolled back when it goes without one.
class Transaction {
public:
    explicit Transaction(const Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    const Connection& m_connection;
    bool m_done = false;
};

}  // namespace quillon
