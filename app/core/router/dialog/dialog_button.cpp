/*
 * Draws a pill-shaped button by itself instead of through the widget style. Each paint lays down
 * the fill, then a hover or press veil, then the text, with colours read from the current theme
 * scheme.
 */
#include "core/router/dialog/dialog_button.hpp"
#include "core/widget/theme_colors.hpp"

#include <QPainter>
#include <QStyleOptionButton>

namespace quillon {

namespace {
constexpr int kHeight = 40;
// Space on each side of the text, so it counts twice in the width.
constexpr int kPadding = 16;
}  // namespace

DialogButton::DialogButton(const QString& objectName, Kind kind, QWidget* parent)
    : QPushButton(parent), m_kind(kind) {
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint on enter and leave, which the veil depends on.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    setFont(f);
}

QSize DialogButton::sizeHint() const {
    const int text = fontMetrics().horizontalAdvance(this->text());
    // A 20 pixel text would need 52 and gets the minimum of 64; an 80 pixel text gets 112.
    return {std::max(64, text + 2 * kPadding), kHeight};
}

void DialogButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& scheme = theme_colors::scheme();
    // Inset by one pixel per side: at height 40 the shape is 38 high with a radius of 19.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = r.height() / 2;
    const QColor primary = scheme.primary;
    QColor fg = m_kind == Kind::filled ? scheme.onPrimary : primary;
    const QColor disabledInk = theme_colors::withAlpha(scheme.onSurface, 0.38);
    // Replaces the text colour of both kinds when disabled.
    if (!isEnabled()) fg = disabledInk;
    p.setPen(Qt::NoPen);
    if (m_kind == Kind::filled) {
        p.setBrush(isEnabled() ? primary : theme_colors::withAlpha(scheme.onSurface, 0.12));
        p.drawRoundedRect(r, radius, radius);
    }
    // Hover and press as a veil of the text colour.
    if (isEnabled() && (underMouse() || isDown())) {
        QColor veil = fg;
        // A pressed button is usually hovered too, so press is tested first.
        veil.setAlphaF(isDown() ? 0.16 : 0.08);
        p.setBrush(veil);
        p.drawRoundedRect(r, radius, radius);
    }
    p.setPen(fg);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace quillon
