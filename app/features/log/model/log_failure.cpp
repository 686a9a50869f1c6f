/*
 * Builds, describes and presents the single kind of failure that log preparation can report. The
 * user sees only the general unexpected-error text; the wrapped error and trace appear in
 * toString.
 */
#include "features/log/model/log_failure.hpp"

#include "core/model/text_form.hpp"
#include "gen/translations.hpp"

namespace quillon {

LogFailure LogFailure::unexpected(Failure error, const QString& stackTrace) {
    return LogUnexpectedFailure{std::move(error),
                                stackTrace.isEmpty() ? std::nullopt : std::optional(stackTrace)};
}

QString LogFailure::toString() const {
    // The family has one member, so the pointer is used without a null check.
    const auto* f = as<LogUnexpectedFailure>();
    return QStringLiteral("LogFailure.unexpected(error: %1, stackTrace: %2)")
        .arg(textOrNull(f->error), textOrNull(f->stackTrace));
}

FailurePresentation LogFailure::present(const Translations& t) const {
    return {t.errors().unexpected(), std::nullopt};
}

}  // namespace quillon
