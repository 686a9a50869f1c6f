#pragma once

#include <QColor>
#include <QPalette>

// The colour roles the screens name, read from the application palette at
// paint time. The palette carries the theme's scheme; roles it has no slot
// for (error and its container) follow the palette's lightness.
namespace quillon::theme_colors {

inline bool isDark(const QPalette& p) { return p.color(QPalette::Window).lightness() < 128; }
inline QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

inline QColor primary(const QPalette& p) { return p.color(QPalette::Highlight); }
inline QColor onPrimary(const QPalette& p) { return p.color(QPalette::HighlightedText); }
inline QColor secondary(const QPalette& p) { return p.color(QPalette::Link); }
inline QColor tertiary(const QPalette& p) { return p.color(QPalette::LinkVisited); }
inline QColor surface(const QPalette& p) { return p.color(QPalette::Base); }
inline QColor onSurface(const QPalette& p) { return p.color(QPalette::WindowText); }
inline QColor onSurfaceVariant(const QPalette& p) { return p.color(QPalette::PlaceholderText); }
inline QColor surfaceContainer(const QPalette& p) { return p.color(QPalette::AlternateBase); }
inline QColor secondaryContainer(const QPalette& p) { return p.color(QPalette::Button); }
inline QColor onSecondaryContainer(const QPalette& p) { return p.color(QPalette::ButtonText); }
inline QColor outlineVariant(const QPalette& p) { return p.color(QPalette::Mid); }
inline QColor hint(const QPalette& p) { return p.color(QPalette::PlaceholderText); }
inline QColor error(const QPalette& p) { return isDark(p) ? QColor(0xFFF2B8B5) : QColor(0xFFB3261E); }
inline QColor errorContainer(const QPalette& p) {
    return isDark(p) ? QColor(0xFF8C1D18) : QColor(0xFFF9DEDC);
}
inline QColor onErrorContainer(const QPalette& p) {
    return isDark(p) ? QColor(0xFFF9DEDC) : QColor(0xFF410E0B);
}

}  // namespace quillon::theme_colors
