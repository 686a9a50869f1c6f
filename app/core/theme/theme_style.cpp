/*
 * Paints check boxes, radio buttons and scroll bars from the applied theme's colour scheme and
 * leaves the rest to Fusion. Qt enters through drawPrimitive for the two indicators and
 * drawComplexControl for scroll bars. Geometry still comes from the underlying style; only the
 * painting is replaced. The scheme is fetched on each call, so a repaint is enough to show a new
 * theme.
 */
#include "core/theme/theme_style.hpp"

#include "core/theme/applied_theme.hpp"
#include "core/theme/with_alpha.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

namespace quillon {

namespace {

constexpr qreal kRing = 2;
constexpr qreal kBoxRadius = 2;
// Disabled controls: the on-surface colour at this alpha.
constexpr double kDisabledAlpha = 0.38;

const ColorScheme& scheme() { return AppliedTheme::current().scheme; }

// The largest square in the middle of `r`: 20 by 16 gives a side of 16, moved 2 to the right.
// Dividing as qreal keeps half pixels.
QRectF centredSquare(const QRect& r) {
    const qreal side = std::min(r.width(), r.height());
    return QRectF(r.x() + (r.width() - side) / 2, r.y() + (r.height() - side) / 2, side, side);
}

// A check box or a radio button: an outlined box or circle while off, filled
// with the primary colour and marked while on.
void drawIndicator(const QStyleOption* option, QPainter* p, bool radio) {
    const ColorScheme& s = scheme();
    const auto state = option->state;
    const bool enabled = state & QStyle::State_Enabled;
    // The partly checked state counts as on, so it gets the same fill and differs only in its
    // mark.
    const bool on = state & (QStyle::State_On | QStyle::State_NoChange);
    // Focus shows only when it was moved by keyboard, so a mouse click does not colour the ring.
    const bool keyFocus = (state & QStyle::State_HasFocus) && (state & QStyle::State_KeyboardFocusChange);
    const QColor disabled = withAlpha(s.onSurface, kDisabledAlpha);
    const QColor mark = enabled ? s.primary : disabled;
    // Disabled is tested first, so a checked but disabled control stays grey.
    const QColor ring = !enabled ? disabled : (on || keyFocus) ? s.primary : s.outline;

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF outer = centredSquare(option->rect);
    // A pen is centred on its path, so the path is pulled in by half the ring: a 16 wide square
    // gives a 14 wide path whose stroke ends exactly at 16.
    const QRectF path = outer.adjusted(kRing / 2, kRing / 2, -kRing / 2, -kRing / 2);
    p->setPen(QPen(ring, kRing));
    p->setBrush(Qt::NoBrush);
    if (radio) {
        p->drawEllipse(path);
        if (on) {
            p->setPen(Qt::NoPen);
            p->setBrush(mark);
            // A radius of a quarter of the width makes the dot half as wide as the control: 8
            // across in 16.
            const qreal dot = outer.width() / 4;
            p->drawEllipse(outer.center(), dot, dot);
        }
        p->restore();
        return;
    }
    if (on) p->setBrush(mark);
    p->drawRoundedRect(path, kBoxRadius, kBoxRadius);
    if (on) {
        // The mark lies on the filled box, so it needs a colour that contrasts with the fill:
        // onPrimary on primary, the surface on the faded grey.
        const QColor ink = enabled ? s.onPrimary : s.surface;
        p->setPen(QPen(ink, kRing * 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->setBrush(Qt::NoBrush);
        // Maps fractions of the square to painter coordinates, so the marks scale with the
        // control: x 0.25 in a 16 wide box lies 4 from its left edge.
        const auto at = [&](qreal x, qreal y) {
            return QPointF(outer.left() + x * outer.width(), outer.top() + y * outer.height());
        };
        if (state & QStyle::State_NoChange) {
            p->drawLine(at(0.28, 0.5), at(0.72, 0.5));
        } else {
            QPainterPath tick(at(0.25, 0.52));
            tick.lineTo(at(0.43, 0.70));
            tick.lineTo(at(0.76, 0.33));
            p->drawPath(tick);
        }
    }
    p->restore();
}

// A triangle in `r`, pointing away from `from` along the bar.
void drawArrow(QPainter* p, const QRectF& r, const QPointF& from, Qt::Orientation along, const QColor& color) {
    const QPointF c = r.center();
    // Half the length of the triangle's base, and also its full height: in a 16 by 16 button the
    // base is about 7 and the height about 3.5.
    const qreal a = std::min(r.width(), r.height()) * 0.22;
    // The sign comes from which side of `from` the button lies on: above or left of it gives -1,
    // so the tip points up or left.
    const qreal dir = along == Qt::Vertical ? (c.y() < from.y() ? -1 : 1) : (c.x() < from.x() ? -1 : 1);
    QPolygonF arrow;
    if (along == Qt::Vertical)
        arrow << QPointF(c.x() - a, c.y() - dir * a / 2) << QPointF(c.x() + a, c.y() - dir * a / 2)
              << QPointF(c.x(), c.y() + dir * a / 2);
    else
        arrow << QPointF(c.x() - dir * a / 2, c.y() - a) << QPointF(c.x() - dir * a / 2, c.y() + a)
              << QPointF(c.x() + dir * a / 2, c.y());
    p->setPen(Qt::NoPen);
    p->setBrush(color);
    p->drawPolygon(arrow);
}

}  // namespace

// QProxyStyle takes ownership of the Fusion style it is given.
ThemeStyle::ThemeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void ThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    switch (element) {
        case PE_IndicatorCheckBox:
            drawIndicator(option, painter, false);
            return;
        case PE_IndicatorRadioButton:
            drawIndicator(option, painter, true);
            return;
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void ThemeStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                    const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // Both tests are needed: sliders pass the same option type, and the cast gives null for any
    // other.
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The track is the surface; the handle, the outline colour, darkens or
    // lightens towards the text under the pointer and while dragged.
    const ColorScheme& s = scheme();
    const bool enabled = bar->state & State_Enabled;
    const QColor disabled = withAlpha(s.onSurface, kDisabledAlpha);
    // True only for the part under the pointer, not for the whole bar, and never while disabled.
    const auto active = [&](SubControl sub) { return enabled && (bar->activeSubControls & sub) &&
                                                     (bar->state & (State_MouseOver | State_Sunken)); };
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(bar->rect, s.surface);
    const QPointF middle = QRectF(bar->rect).center();
    for (SubControl sub : {SC_ScrollBarSubLine, SC_ScrollBarAddLine}) {
        if (!(bar->subControls & sub)) continue;
        // Asked through proxy(), so a style wrapped around this one can still decide the geometry.
        const QRect r = proxy()->subControlRect(control, bar, sub, widget);
        if (r.isEmpty()) continue;
        if (active(sub)) painter->fillRect(r, withAlpha(s.onSurface, bar->state & State_Sunken ? 0.12 : 0.08));
        drawArrow(painter, r, middle, bar->orientation, enabled ? s.onSurfaceVariant : disabled);
    }
    if (bar->subControls & SC_ScrollBarSlider) {
        QRectF handle = proxy()->subControlRect(control, bar, SC_ScrollBarSlider, widget);
        // Insets across and along the bar: a vertical handle 14 wide is drawn 8 wide, and one of 6
        // or less becomes empty and is skipped.
        const qreal across = 3, along = 1;
        handle = bar->orientation == Qt::Vertical ? handle.adjusted(across, along, -across, -along)
                                                  : handle.adjusted(along, across, -along, -across);
        if (!handle.isEmpty()) {
            // Half the shorter side rounds the ends fully, whichever way the bar runs.
            const qreal radius = std::min(handle.width(), handle.height()) / 2;
            painter->setPen(Qt::NoPen);
            painter->setBrush(!enabled ? disabled : active(SC_ScrollBarSlider) ? s.onSurfaceVariant : s.outline);
            painter->drawRoundedRect(handle, radius, radius);
        }
    }
    painter->restore();
}

}  // namespace quillon
