/*
 * Builds the one failure kind of the update check and renders it as debug text, as a message for
 * the user, or as the error it wraps.
 */
#include "features/app_update/model/app_update_failure.hpp"

#include "core/model/text_form.hpp"
#include "gen/translations.hpp"

namespace quillon {

AppUpdateFailure AppUpdateFailure::unexpected(std::optional<Failure> error,
                                              const QString& stackTrace) {
    // An empty trace becomes nullopt, so a failure made without a trace compares equal to one
    // given an empty string.
    return AppUpdateUnexpectedFailure{
        std::move(error), stackTrace.isEmpty() ? std::nullopt : std::optional(stackTrace)};
}

QString AppUpdateFailure::toString() const {
    // The family has a single member, so this get cannot miss; a second member would make it throw
    // here.
    const auto& f = std::get<AppUpdateUnexpectedFailure>(member());
    return QStringLiteral("AppUpdateFailure.unexpected(error: %1, stackTrace: %2)")
        .arg(textOrNull(f.error), textOrNull(f.stackTrace));
}

FailurePresentation AppUpdateFailure::present(const Translations& t) const {
    const auto& f = std::get<AppUpdateUnexpectedFailure>(member());
    return {t.errors().unexpected(), f.error ? std::optional(f.error->toString()) : std::nullopt};
}

std::optional<Failure> AppUpdateFailure::wrappedError() const {
    return std::get<AppUpdateUnexpectedFailure>(member()).error;
}

}  // namespace quillon
