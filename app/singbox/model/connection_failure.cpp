/*
 * Builds and describes the reasons a connection attempt fails. Log text, presentation and hash
 * each visit the held member with one handler per type, so a new member does not compile until all
 * three handle it. The marker and the wrapped error test for the unexpected member alone, and a
 * new member would pass there unnoticed as expected and without an error. Two members hand part of
 * the presentation on: an option failure presents itself, and a failed pre-connect check is
 * matched against a table of reason prefixes.
 */
#include "singbox/model/connection_failure.hpp"

#include "core/model/hashing.hpp"
#include "core/model/overloaded.hpp"
#include "core/model/text_form.hpp"
#include "gen/translations.hpp"

#include <array>

namespace quillon {

namespace {

// Reasons of the pre-connect check, shown with fixed texts in every locale.
struct CheckReason {
    // Compared with the very start of the message, case included, and cut off before the rest is
    // shown.
    QString prefix;
    // The title of the presentation, used in place of the translated one.
    QString type;
    // Shown when nothing but white space follows the prefix.
    QString fallbackMessage;
};

// Built on the first call and shared by later ones. No prefix here is the start of another, so the
// order of the rows does not matter; a longer prefix that begins with a shorter one would have to
// come before it.
const std::array<CheckReason, 3>& checkReasons() {
    static const std::array<CheckReason, 3> reasons{{
        {QStringLiteral("auth_session_expired:"), QStringLiteral(u"Сессия истекла"),
         QStringLiteral(u"Войдите в аккаунт заново, чтобы обновить доступ к VPN.")},
        {QStringLiteral("device_limit_exceeded:"), QStringLiteral(u"Лимит устройств исчерпан"),
         QStringLiteral(u"По вашему тарифу уже подключено максимальное количество одновременно "
                        u"подключенных устройств.")},
        {QStringLiteral("vpn_preflight_failed:"), QStringLiteral(u"Не удалось проверить доступ"),
         QStringLiteral(u"Проверьте подключение к интернету и попробуйте ещё раз.")},
    }};
    return reasons;
}

// Picks the title and detail for a failed pre-connect check. "device_limit_exceeded: 3 of 3" gives
// the device limit title with "3 of 3" as detail, while a bare "device_limit_exceeded:" gives the
// same title with the fixed text.
FailurePresentation presentCheckFailure(const Translations& t, const QString& message) {
    for (const auto& reason : checkReasons()) {
        if (!message.startsWith(reason.prefix)) continue;
        // The prefixes end at the colon, so trimming removes the space that usually follows it.
        const QString rest = message.mid(reason.prefix.size()).trimmed();
        return {reason.type, rest.isEmpty() ? reason.fallbackMessage : rest};
    }
    // Without a known prefix the whole message is the detail, under the translated core title.
    return {t.errors().connectivity().core(), message};
}

}  // namespace

ConnectionFailure ConnectionFailure::unexpected(Failure error, const QString& stackTrace) {
    return UnexpectedConnectionFailure{
        std::move(error), stackTrace.isEmpty() ? std::nullopt : std::optional(stackTrace)};
}

QString ConnectionFailure::toString() const {
    return std::visit(
        Overloaded{
            [](const UnexpectedConnectionFailure& f) {
                // Both values go into one arg call, so a "%2" inside the error's text is not taken
                // for a placeholder.
                return QStringLiteral("ConnectionFailure.unexpected(error: %1, stackTrace: %2)")
                    .arg(textOrNull(f.error), textOrNull(f.stackTrace));
            },
            [](const MissingVpnPermission& f) {
                return QStringLiteral("ConnectionFailure.missingVpnPermission(message: %1)")
                    .arg(textOrNull(f.message));
            },
            [](const MissingNotificationPermission& f) {
                return QStringLiteral(
                           "ConnectionFailure.missingNotificationPermission(message: %1)")
                    .arg(textOrNull(f.message));
            },
            [](const InvalidConfigOption& f) {
                return QStringLiteral(
                           "ConnectionFailure.invalidConfigOption(message: %1, "
                           "configOptionFailure: %2)")
                    .arg(textOrNull(f.message), f.configOptionFailure.toString());
            },
            [](const InvalidConfig& f) {
                return QStringLiteral("ConnectionFailure.invalidConfig(message: %1)")
                    .arg(textOrNull(f.message));
            },
            [](const BackgroundCoreNotAvailable& f) {
                return QStringLiteral("ConnectionFailure.backgroundCoreNotAvailable(message: %1)")
                    .arg(f.message);
            },
            // The spelling is what existing log readers know.
            [](const MissingWarpLicense&) {
                return QStringLiteral("ConnectionFailure.missiingWarpLicense()");
            },
        },
        member());
}

FailurePresentation ConnectionFailure::present(const Translations& t) const {
    const auto& connectivity = t.errors().connectivity();
    // Visiting needs one result type from every handler. Those that return a braced list name it,
    // because it cannot be deduced from the braces.
    return std::visit(
        Overloaded{
            [&](const UnexpectedConnectionFailure& f) -> FailurePresentation {
                // The error is optional, so the title may stand without a detail.
                if (!f.error) return {connectivity.unexpected(), std::nullopt};
                return {connectivity.unexpected(), f.error->toString()};
            },
            [&](const MissingVpnPermission& f) -> FailurePresentation {
                return {connectivity.missingVpnPermission(), f.message};
            },
            [&](const MissingNotificationPermission& f) -> FailurePresentation {
                return {connectivity.missingNotificationPermission(), f.message};
            },
            [&](const InvalidConfigOption& f) { return f.configOptionFailure.present(t); },
            [&](const InvalidConfig& f) -> FailurePresentation {
                return {t.errors().singbox().invalidConfig(), f.message};
            },
            [&](const BackgroundCoreNotAvailable& f) { return presentCheckFailure(t, f.message); },
            [&](const MissingWarpLicense&) -> FailurePresentation {
                return {t.errors().warp().missingLicense(), t.errors().warp().missingLicenseMsg()};
            },
        },
        member());
}

FailureMarker ConnectionFailure::marker() const {
    // An InvalidConfigOption counts as expected whatever option failure it holds.
    return as<UnexpectedConnectionFailure>() ? FailureMarker::unexpected : FailureMarker::expected;
}

std::optional<Failure> ConnectionFailure::wrappedError() const {
    // May still be none, as the member can be made without an error.
    if (const auto* f = as<UnexpectedConnectionFailure>()) return f->error;
    return std::nullopt;
}

std::size_t ConnectionFailure::hash() const {
    // Hashed along with the fields, so that a missing VPN permission and a missing notification
    // permission with the same message get different input.
    const std::size_t index = member().index();
    return std::visit(
        Overloaded{
            [&](const UnexpectedConnectionFailure& f) {
                return hashValues(index, f.error, f.stackTrace);
            },
            [&](const MissingVpnPermission& f) { return hashValues(index, f.message); },
            [&](const MissingNotificationPermission& f) { return hashValues(index, f.message); },
            [&](const InvalidConfigOption& f) { return hashValues(index, f.configOptionFailure); },
            [&](const InvalidConfig& f) { return hashValues(index, f.message); },
            [&](const BackgroundCoreNotAvailable& f) { return hashValues(index, f.message); },
            [&](const MissingWarpLicense&) { return hashValues(index); },
        },
        member());
}

}  // namespace quillon
