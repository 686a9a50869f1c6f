#pragma once

#include "core/theme/app_theme.hpp"
#include "core/theme/system_appearance.hpp"
#include "core/widget/holder_watch.hpp"

#include <QObject>
#include <QPalette>

#include <memory>

namespace quillon {

// Applies the chosen theme to the whole application: follows the theme mode,
// the language (for the font family) and the desktop's appearance (light
// when none is given), and sets the palette, the style sheet and the font
// once per change.
class ThemeApplier : public QObject {
    Q_OBJECT

public:
    ThemeApplier(const HolderWatch& holders, std::shared_ptr<SystemAppearance> appearance,
                 QObject* parent = nullptr);

    const ThemeData& theme() const { return m_theme; }

    // The palette of a theme, the same in all three colour groups but for
    // the greyed texts of disabled controls.
    static QPalette paletteOf(const ThemeData& theme);
    // Makes `theme` the one views read, and sets palette, style sheet and
    // font of the application.
    static void apply(const ThemeData& theme);

Q_SIGNALS:
    // Right before another theme replaces the one in place.
    void themeAboutToChange();
    void themeApplied();

private:
    void update();

    std::shared_ptr<SystemAppearance> m_appearance;
    AppTheme m_appTheme;
    ThemeData m_theme;
    bool m_applied = false;
    bool m_ready = false;
    HolderWatch m_watch;
};

}  // namespace quillon
