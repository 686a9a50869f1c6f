#include "features/settings/overview/theme_mode_pref_tile.hpp"

#include "core/theme/theme_preferences.hpp"
#include "core/widget/texts_watch.hpp"
#include "core/widget/widget_task.hpp"
#include "features/common/notifier/dialog_notifier.hpp"
#include "gen/translations.hpp"

namespace quillon {

namespace {

QCoro::Task<> changeThemeMode(Container& c, AppThemeMode mode) {
    co_await c.get<ThemePreferences>().changeThemeMode(mode);
}

QCoro::Task<> pickThemeMode(Container& c, QString title, std::shared_ptr<const Translations> texts) {
    // Named first: this compiler mishandles temporaries of an awaited call.
    std::vector<AppThemeMode> options(kAppThemeModes.begin(), kAppThemeModes.end());
    std::function<QString(const AppThemeMode&)> label = [texts](const AppThemeMode& m) { return present(m, *texts); };
    std::function<QCoro::Task<>()> reset = [&c] { return changeThemeMode(c, AppThemeMode::system); };
    auto picker = c.get<DialogNotifier>().showSettingPicker<AppThemeMode>(
        std::move(title), c.get<ThemePreferences>().state(), std::move(options), std::move(label), std::move(reset));
    const auto chosen = co_await std::move(picker);
    if (chosen) co_await changeThemeMode(c, *chosen);
}

}  // namespace

ThemeModePrefTile::ThemeModePrefTile(Container& container, QWidget* parent)
    : PrefTile(QStringLiteral("themeModePrefTile"), parent), m_watch(this, container) {
    connect(this, &PrefTile::tapped, this, &ThemeModePrefTile::pick);
    followTexts(m_watch, [this](const Translations&) { redraw(); });
    m_watch.watch<ThemePreferences>([this](ThemePreferences&) { redraw(); });
}

QString ThemeModePrefTile::iconOf(AppThemeMode mode) {
    switch (mode) {
        case AppThemeMode::system:
            return QStringLiteral(":/assets/images/icons/auto_mode.svg");
        case AppThemeMode::light:
            return QStringLiteral(":/assets/images/icons/light_mode.svg");
        case AppThemeMode::dark:
            return QStringLiteral(":/assets/images/icons/dark_mode.svg");
        case AppThemeMode::black:
            return QStringLiteral(":/assets/images/icons/contrast.svg");
    }
    return {};
}

void ThemeModePrefTile::redraw() {
    Container* c = m_watch.container();
    if (!c) return;
    const AppThemeMode mode = c->get<ThemePreferences>().state();
    setIcon(iconOf(mode));
    withTexts(m_watch, [this, mode](const Translations& t) {
        setTitle(t.pages().settings().general().themeMode());
        setSubtitle(present(mode, t));
    });
}

void ThemeModePrefTile::pick() {
    Container* c = m_watch.container();
    if (!c) return;
    if (auto texts = currentTexts(m_watch)) runFor(this, pickThemeMode(*c, title(), std::move(texts)));
}

}  // namespace quillon
