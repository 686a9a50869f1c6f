/*
 * Builds, prints and classifies the failures of the active proxy. The methods that read a failure
 * test for the unexpected member and treat anything else as ServiceNotRunning, so a third member
 * added to the family would silently take that branch until each of them is extended.
 */
#include "features/proxy/model/proxy_failure.hpp"

#include "core/model/text_form.hpp"
#include "gen/translations.hpp"

namespace quillon {

ProxyFailure ProxyFailure::unexpected(Failure error, const QString& stackTrace) {
    return ProxyUnexpectedFailure{std::move(error),
                                  stackTrace.isEmpty() ? std::nullopt : std::optional(stackTrace)};
}

QString ProxyFailure::toString() const {
    if (const auto* f = as<ProxyUnexpectedFailure>())
        return QStringLiteral("ProxyFailure.unexpected(error: %1, stackTrace: %2)")
            .arg(textOrNull(f->error), textOrNull(f->stackTrace));
    return QStringLiteral("ProxyFailure.serviceNotRunning()");
}

FailurePresentation ProxyFailure::present(const Translations& t) const {
    if (as<ProxyUnexpectedFailure>()) return {t.errors().unexpected(), std::nullopt};
    return {t.errors().singbox().serviceNotRunning(), std::nullopt};
}

FailureMarker ProxyFailure::marker() const {
    // A service that is not running is an ordinary condition, hence expected; an error wrapped
    // from elsewhere is not.
    return as<ProxyUnexpectedFailure>() ? FailureMarker::unexpected : FailureMarker::expected;
}

std::optional<Failure> ProxyFailure::wrappedError() const {
    if (const auto* f = as<ProxyUnexpectedFailure>()) return f->error;
    return std::nullopt;
}

}  // namespace quillon
