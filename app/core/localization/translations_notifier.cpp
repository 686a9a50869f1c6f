/*
 * Builds the catalogue for the locale that LocalePreferences holds; the watch set up in the
 * constructor ties a rebuild to that holder.
 */
#include "core/localization/translations_notifier.hpp"

#include "core/localization/locale_preferences.hpp"
#include "gen/translations.hpp"

namespace quillon {

TranslationsNotifier::TranslationsNotifier(Container& c) : AsyncNotifier(c) { watch<LocalePreferences>(); }

FallibleFlow<std::shared_ptr<const Translations>> TranslationsNotifier::build() {
    const AppLocale locale = container().get<LocalePreferences>().state();
    co_return co_await locale.build();
}

QString TranslationsNotifier::describeState() const {
    // Loading and error are ruled out first, since the last line dereferences the value.
    if (state().isLoading()) return QStringLiteral("loading");
    if (state().hasError()) return QStringLiteral("error: ") + state().error().toString();
    return QStringLiteral("Translations(%1)").arg(state().value()->locale().toString());
}

}  // namespace quillon
