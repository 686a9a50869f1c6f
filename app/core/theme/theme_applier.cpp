#include "core/theme/theme_applier.hpp"

#include "core/localization/app_locale_x.hpp"
#include "core/localization/locale_preferences.hpp"
#include "core/theme/applied_theme.hpp"
#include "core/theme/font_family_choice.hpp"
#include "core/theme/theme_preferences.hpp"
#include "core/theme/theme_style.hpp"
#include "core/theme/with_alpha.hpp"

#include <QApplication>
#include <QFont>
#include <QPixmapCache>
#include <QPointer>

namespace quillon {

namespace {

// None at all: once the application has a style sheet, every widget made
// afterwards is left out when a new palette spreads from its parent, so an
// open screen would keep the old theme's colours. Scroll areas take their
// flat frame in code; widgets read colours from the palette.
const QString kStyleSheet;

}  // namespace

ThemeApplier::ThemeApplier(const HolderWatch& holders, std::shared_ptr<SystemAppearance> appearance,
                           QObject* parent)
    : QObject(parent), m_appearance(std::move(appearance)), m_watch(this, holders) {
    if (m_appearance)
        connect(m_appearance.get(), &SystemAppearance::appearanceChanged, this, &ThemeApplier::update);
    m_watch.watch<ThemePreferences>([this](ThemePreferences& p) {
        m_appTheme.mode = p.state();
        if (m_ready) update();
    });
    m_watch.watch<LocalePreferences>([this](LocalePreferences& p) {
        m_appTheme.fontFamily = AppLocaleX::preferredFontFamily(p.state());
        if (m_ready) update();
    });
    m_ready = true;
    update();
}

void ThemeApplier::update() {
    const ThemeData next = m_appTheme.current(m_appearance && m_appearance->prefersDark());
    if (m_applied && next == m_theme) return;
    if (m_applied) Q_EMIT themeAboutToChange();
    m_theme = next;
    m_applied = true;
    apply(m_theme);
    Q_EMIT themeApplied();
}

QPalette ThemeApplier::paletteOf(const ThemeData& theme) {
    const ColorScheme& s = theme.scheme;
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? withAlpha(s.onSurface, 0.38) : s.onSurface;
        p.setColor(group, QPalette::Window, theme.pageBackground);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, s.surface);
        p.setColor(group, QPalette::AlternateBase, s.surfaceVariant);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::PlaceholderText, withAlpha(s.onSurfaceVariant, disabled ? 0.38 : 1.0));
        p.setColor(group, QPalette::Button, s.surfaceVariant);
        p.setColor(group, QPalette::ButtonText, disabled ? text : s.primary);
        p.setColor(group, QPalette::BrightText, s.error);
        p.setColor(group, QPalette::Highlight, disabled ? withAlpha(s.onSurface, 0.12) : s.primary);
        p.setColor(group, QPalette::HighlightedText, disabled ? text : s.onPrimary);
        p.setColor(group, QPalette::Link, s.primary);
        p.setColor(group, QPalette::LinkVisited, s.secondary);
        p.setColor(group, QPalette::ToolTipBase, s.inverseSurface);
        p.setColor(group, QPalette::ToolTipText, s.onInverseSurface);
        p.setColor(group, QPalette::Light, s.outlineVariant.lighter(130));
        p.setColor(group, QPalette::Midlight, s.outlineVariant);
        p.setColor(group, QPalette::Mid, s.outline);
        p.setColor(group, QPalette::Dark, s.outline.darker(130));
        p.setColor(group, QPalette::Shadow, s.scrim);
    }
    return p;
}

void ThemeApplier::apply(const ThemeData& theme) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    // Before the palette: widgets repaint and re-tint on its change event.
    AppliedTheme::set(theme);
    // Once: the style reads the theme in place at paint time. A style sheet
    // set later wraps it, so the application's style is not asked.
    static QPointer<ThemeStyle> style;
    if (!style) {
        style = new ThemeStyle;
        QApplication::setStyle(style);
    }
    QApplication::setPalette(paletteOf(theme));
    if (app->styleSheet() != kStyleSheet) app->setStyleSheet(kStyleSheet);
    const QString family = FontFamilyChoice::resolve(theme.fontFamily);
    QFont font = QApplication::font();
    if (!family.isEmpty() && font.family() != family) {
        font.setFamilies({family});
        QApplication::setFont(font);
    }
    QPixmapCache::clear();
}

}  // namespace quillon
