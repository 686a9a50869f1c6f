/*
 * Turns the stored preference into an AppLocale and back. Construction and rebuild both read
 * through readChoice, which falls back when nothing usable is stored. changeLocale sets the state
 * first and then writes the locale's name under the same key.
 */
#include "core/localization/locale_preferences.hpp"

#include "core/logger/logger.hpp"
#include "core/preferences/preferences_store.hpp"

namespace quillon {

namespace {

constexpr NamedLogger log{u"LocalePreferences"};

QString textOf(const platform::StoredValue& value) {
    return std::visit(
        [](const auto& v) -> QString {
            using V = std::decay_t<decltype(v)>;
            // Bool needs its own branch: QString::number would turn true into "1".
            if constexpr (std::is_same_v<V, QString>)
                return v;
            else if constexpr (std::is_same_v<V, bool>)
                return v ? QStringLiteral("true") : QStringLiteral("false");
            else
                return QString::number(v);
        },
        value);
}

}  // namespace

// The base is initialised before m_utils, so readChoice sees the `utils` parameter before it is
// moved from.
LocalePreferences::LocalePreferences(Container& c, AppLocaleUtils utils)
    : Notifier(c, readChoice(c, utils)), m_utils(std::move(utils)) {
    watch<PreferencesStore>();
}

AppLocale LocalePreferences::readChoice(Container& c, const AppLocaleUtils& utils) {
    const auto stored = c.get<PreferencesStore>().store().get(QString::fromLatin1(kKey));
    if (!stored) return utils.findDeviceLocale();
    const auto text = textOf(*stored);
    if (text == u"zh") return AppLocale::zhCn;
    if (const auto locale = AppLocale::byName(text)) return *locale;
    // An unknown name gives English, while an absent value gives the device's locale.
    log().error(QStringLiteral("error setting locale: [%1]").arg(text),
                PlainError{QStringLiteral("no locale is named \"%1\"").arg(text)});
    return AppLocale::en;
}

void LocalePreferences::rebuild() {
    // While the store reopens there is nothing to read; the choice stays.
    if (!container().get<PreferencesStore>().state().hasValue()) return;
    setState(readChoice(container(), m_utils));
}

Flow<> LocalePreferences::changeLocale(AppLocale locale) {
    setState(locale);
    const auto store = container().get<PreferencesStore>().sharedStore();
    const QString key = QString::fromLatin1(kKey);
    const QString name = locale.name();
    // After this suspension only locals and the file's logger are used, so the resumed part reads
    // no member.
    const bool stored = co_await store->set(key, name);
    if (!stored) log().warning(QStringLiteral("could not store locale [%1]").arg(name));
}

}  // namespace quillon
