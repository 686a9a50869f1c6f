/*
 * Keeps the flag in step with the preferences store: the constructor watches the store and takes a
 * first reading, and each rebuild reads again through the same build.
 */
#include "core/preferences/debug_mode_notifier.hpp"

#include "core/preferences/general_preferences.hpp"

namespace quillon {

DebugModeNotifier::DebugModeNotifier(Container& c) : Notifier(c, false) {
    watch<PreferencesStore>();
    setState(build());
}

void DebugModeNotifier::rebuild() {
    setState(build());
}

bool DebugModeNotifier::build() {
    // Resolved before the store is looked at, because both ways out need it: one returns its
    // default, the other reads the entry through it.
    Preference<bool> preference = Preferences::debugMode().resolved(container());
    const auto& store = container().get<PreferencesStore>();
    // While the store is being opened again there is only the default.
    if (!store.state().hasValue()) return preference.defaultValue;
    return PreferencesEntry<bool>(store.sharedStore(), std::move(preference)).read();
}

QString DebugModeNotifier::describeState() const {
    return preference::text(state());
}

}  // namespace quillon
