/*
 * Gives the text, screen wording, marker, wrapped error and hash of a failure to make the engine
 * options. The methods after the factory test for the unexpected member and take everything else
 * as the missing WARP configuration. That holds while the family has two members; a third would
 * silently take the second path.
 */
#include "singbox/model/config_option_failure.hpp"

#include "core/model/hashing.hpp"
#include "core/model/text_form.hpp"
#include "gen/translations.hpp"

namespace quillon {

ConfigOptionFailure ConfigOptionFailure::unexpected(Failure error, const QString& stackTrace) {
    return ConfigOptionUnexpectedFailure{
        std::move(error), stackTrace.isEmpty() ? std::nullopt : std::optional(stackTrace)};
}

QString ConfigOptionFailure::toString() const {
    if (const auto* f = as<ConfigOptionUnexpectedFailure>())
        return QStringLiteral("ConfigOptionFailure.unexpected(error: %1, stackTrace: %2)")
            .arg(textOrNull(f->error), textOrNull(f->stackTrace));
    // Nothing to fill in: this member has no fields.
    return QStringLiteral("ConfigOptionFailure.missingWarp()");
}

FailurePresentation ConfigOptionFailure::present(const Translations& t) const {
    if (as<ConfigOptionUnexpectedFailure>()) return {t.errors().unexpected(), std::nullopt};
    return {t.pages().settings().warp().missingConfig(), std::nullopt};
}

FailureMarker ConfigOptionFailure::marker() const {
    return as<ConfigOptionUnexpectedFailure>() ? FailureMarker::unexpected
                                               : FailureMarker::expected;
}

std::optional<Failure> ConfigOptionFailure::wrappedError() const {
    if (const auto* f = as<ConfigOptionUnexpectedFailure>()) return f->error;
    return std::nullopt;
}

std::size_t ConfigOptionFailure::hash() const {
    // Both fields that == compares go in, with the member's index, so equal failures hash alike.
    if (const auto* f = as<ConfigOptionUnexpectedFailure>())
        return hashValues(member().index(), f->error, f->stackTrace);
    return hashValues(member().index());
}

}  // namespace quillon
