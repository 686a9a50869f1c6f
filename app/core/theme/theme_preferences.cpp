/*
 * Holds the chosen theme mode as state, backed by the preferences store. The constructor and
 * rebuild both read through readChoice, which falls back to following the system. A change by the
 * user goes the other way: state first, then the store.
 */
#include "core/theme/theme_preferences.hpp"

#include "core/logger/logger.hpp"
#include "core/preferences/preferences_store.hpp"

namespace quillon {

namespace {
constexpr NamedLogger log{u"ThemePreferences"};
}  // namespace

ThemePreferences::ThemePreferences(Container& c) : Notifier(c, readChoice(c)) {
    watch<PreferencesStore>();
}

AppThemeMode ThemePreferences::readChoice(Container& c) {
    const auto stored = c.get<PreferencesStore>().store().get(QString::fromLatin1(kKey));
    if (!stored) return AppThemeMode::system;
    const auto* text = std::get_if<QString>(&*stored);
    if (text)
        if (const auto mode = appThemeModeFromName(*text)) return *mode;
    // Only the four names are ever stored; anything else (an edited file, a
    // later version's mode) must not keep the window from drawing.
    log().warning(QStringLiteral("unknown theme mode [%1], following the system")
                      .arg(text ? *text : platform::storedKindName(*stored)));
    return AppThemeMode::system;
}

void ThemePreferences::rebuild() {
    // While the store's state has no value, the present mode is kept rather than falling back to
    // system.
    if (!container().get<PreferencesStore>().state().hasValue()) return;
    setState(readChoice(container()));
}

Flow<> ThemePreferences::changeThemeMode(AppThemeMode mode) {
    // Set before the write, so listeners need not wait for storage.
    setState(mode);
    const auto store = container().get<PreferencesStore>().sharedStore();
    // Key, name and store are locals of the coroutine, so nothing after the wait reads this
    // object.
    const QString key = QString::fromLatin1(kKey);
    const QString name = nameOf(mode);
    const bool stored = co_await store->set(key, name);
    if (!stored) log().warning(QStringLiteral("could not store theme mode [%1]").arg(name));
}

}  // namespace quillon
