#pragma once

#include <QString>

namespace quillon {

// An error that SQLite reported for a statement or for opening the file.
struct SqliteFailure {
    int code = 0;          // the primary result code, e.g. 19 for a constraint
    int extendedCode = 0;  // e.g. 1555 for a primary-key constraint
    QString message;
    QString sql;  // the statement, when there was one

    QString toString() const;
    bool operator==(const SqliteFailure&) const = default;
};

// Rows or values the database layer refuses before SQLite sees them, or
// cannot read back: a missing required column, an empty name, a stored
// value that is not of its column's form, an unknown schema version.
struct InvalidDataFailure {
    QString message;

    QString toString() const { return message; }
    bool operator==(const InvalidDataFailure&) const = default;
};

// Throws an InvalidDataFailure as a FailureException.
[[noreturn]] void throwInvalidData(const QString& message);

}  // namespace quillon
