/*
 * Turns a reported database error into one line of text, and raises refused data as a
 * FailureException, the exception type that Statement also throws.
 */
#include "core/db/sqlite_failure.hpp"

#include "core/model/failure.hpp"

namespace quillon {

QString SqliteFailure::toString() const {
    QString text = QStringLiteral("SqliteException(%1): %2").arg(extendedCode).arg(message);
    if (!sql.isEmpty()) text += QStringLiteral(" (while running: %1)").arg(sql);
    return text;
}

void throwInvalidData(const QString& message) {
    throw FailureException(InvalidDataFailure{message});
}

}  // namespace quillon
