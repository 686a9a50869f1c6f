/*
 * Holds whether consent was given, read from the store at construction. Agreeing writes the
 * consent, waits for the account generation call and only then turns the state true, so watchers
 * are told last.
 */
#include "features/settings/notifier/warp_license_notifier.hpp"

#include "core/preferences/preferences_store.hpp"
#include "features/settings/notifier/warp_option_notifier.hpp"

namespace quillon {

const QString WarpLicenseNotifier::kConsentKey = QStringLiteral("warp-consent-given");

namespace {

bool storedConsent(Container& c) {
    const auto stored = c.get<PreferencesStore>().store().get(WarpLicenseNotifier::kConsentKey);
    // A missing value, or one that is not a bool, counts as no consent.
    const bool* given = stored ? std::get_if<bool>(&*stored) : nullptr;
    return given && *given;
}

}  // namespace

WarpLicenseNotifier::WarpLicenseNotifier(Container& c) : Notifier(c, storedConsent(c)) {}

void WarpLicenseNotifier::created() {
    container().setAutoDispose(*this);
}

Flow<> WarpLicenseNotifier::agree() {
    auto write = container().get<PreferencesStore>().store().set(kConsentKey, true);
    co_await std::move(write);
    // Keeps the generation's holder alive while it runs.
    auto [warp, ref] = container().watch<WarpOptionNotifier>();
    co_await warp->genWarps();
    setState(true);
}

}  // namespace quillon
