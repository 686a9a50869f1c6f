/*
 * Paints one tinted icon in a fixed square, asking its colour function for the role at each paint,
 * so a repaint is enough to pick up another scheme.
 */
#include "core/widget/icon_view.hpp"

#include "core/widget/tinted_icon.hpp"

#include <QPainter>

namespace quillon {

IconView::IconView(const QString& path, QWidget* parent)
    : QWidget(parent), m_path(path), m_color([](const ColorScheme& s) { return s.onSurfaceVariant; }) {
    setFixedSize(kSide, kSide);
    // Mouse events pass through to the widget beneath, so an icon laid inside a button doesn't
    // swallow its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconView::setPath(const QString& path) {
    if (path == m_path) return;
    m_path = path;
    update();
}

// The function must not be empty, since paintEvent() calls it unchecked. Functions can't be
// compared, so every call repaints.
void IconView::setColor(theme_colors::ColorOf color) {
    m_color = std::move(color);
    update();
}

void IconView::setMirroredInRtl(bool mirrored) {
    m_mirror = mirrored;
    update();
}

void IconView::paintEvent(QPaintEvent*) {
    if (m_path.isEmpty()) return;
    const QColor role = m_color(theme_colors::scheme());
    const QColor color = isEnabled() ? role : theme_colors::withAlpha(role, 0.38);
    // The tinted pixmap comes from the shared icon cache.
    QPixmap pixmap = tintedIcon(m_path, color, kSide, devicePixelRatioF());
    QPainter p(this);
    // The shift by the width brings the flipped picture back into the widget.
    if (m_mirror && isRightToLeft()) {
        p.translate(width(), 0);
        p.scale(-1, 1);
    }
    p.drawPixmap(0, 0, pixmap);
}

}  // namespace quillon
