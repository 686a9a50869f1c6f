/*
 * Shows the current locale's name and runs the picker flow for changing it. A tap passes the
 * container and the tile's title to a coroutine, which waits for the dialog and then stores the
 * choice through LocalePreferences. The dialog's reset takes the same path with English. The tile
 * is redrawn from its watches on the texts and the locale.
 */
#include "features/settings/overview/locale_pref_tile.hpp"

#include "core/localization/app_locale_x.hpp"
#include "core/localization/locale_preferences.hpp"
#include "core/widget/texts_watch.hpp"
#include "core/widget/widget_task.hpp"
#include "features/common/notifier/dialog_notifier.hpp"
#include "gen/translations.hpp"

namespace quillon {

namespace {

QCoro::Task<> changeLocale(Container& c, AppLocale locale) {
    co_await c.get<LocalePreferences>().changeLocale(locale);
}

// The title is taken by value so that the coroutine keeps its own copy while it waits. The
// container is held by reference and has to outlive the wait.
QCoro::Task<> pickLocale(Container& c, QString title) {
    const AppLocale selected = c.get<LocalePreferences>().state();
    const auto& all = AppLocale::values();
    // Named first: this compiler mishandles temporaries of an awaited call.
    std::vector<AppLocale> options(all.begin(), all.end());
    std::function<QString(const AppLocale&)> label = [](const AppLocale& l) { return AppLocaleX::localeName(l); };
    // Reset only captures the container and starts nothing until it is called, so no locale
    // changes while the picker is being prepared.
    std::function<QCoro::Task<>()> reset = [&c] { return changeLocale(c, AppLocale::en); };
    auto picker = c.get<DialogNotifier>().showSettingPicker<AppLocale>(std::move(title), selected, std::move(options),
                                                                        std::move(label), std::move(reset));
    const auto chosen = co_await std::move(picker);
    // The same locale again is a change too: the picker's choice is passed on as it is.
    if (chosen) co_await changeLocale(c, *chosen);
}

}  // namespace

LocalePrefTile::LocalePrefTile(Container& container, QWidget* parent)
    : PrefTile(QStringLiteral("localePrefTile"), parent), m_watch(this, container) {
    setIcon(QStringLiteral(":/assets/images/icons/translate.svg"));
    connect(this, &PrefTile::tapped, this, &LocalePrefTile::pick);
    followTexts(m_watch, [this](const Translations&) { redraw(); });
    m_watch.watch<LocalePreferences>([this](LocalePreferences&) { redraw(); });
}

void LocalePrefTile::redraw() {
    Container* c = m_watch.container();
    if (!c) return;
    withTexts(m_watch, [this](const Translations& t) { setTitle(t.pages().settings().general().locale()); });
    // The name comes from AppLocaleX and not from the translations, so it is set outside the texts
    // callback.
    setSubtitle(AppLocaleX::localeName(c->get<LocalePreferences>().state()));
}

void LocalePrefTile::pick() {
    Container* c = m_watch.container();
    if (!c) return;
    runFor(this, pickLocale(*c, title()));
}

}  // namespace quillon
