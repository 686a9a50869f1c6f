/*
 * Builds the exception that carries a Failure and turns a caught exception back into one.
 */
#include "core/model/failure.hpp"

namespace quillon {

FailureException::FailureException(Failure failure, QString stackTrace)
    : m_failure(std::move(failure)),
      m_stackTrace(std::move(stackTrace)),
      m_what(m_failure.toString().toStdString()) {}

std::pair<Failure, QString> currentFailure() {
    try {
        // Rethrows the exception in hand so the clauses can sort it by type; FailureException must
        // come first because it is also a std::exception.
        throw;
    } catch (const FailureException& e) {
        return {e.failure(), e.stackTrace()};
    } catch (const std::exception& e) {
        return {PlainError{QString::fromUtf8(e.what())}, {}};
    } catch (...) {
        return {PlainError{QStringLiteral("unknown error")}, {}};
    }
}

}  // namespace quillon
