/*
 * Draws a switch and turns clicks into requests. A click leaves the checked state alone because
 * `nextCheckState` is empty; the position moves through `setChecked`, which emits no `clicked` and
 * so raises no request.
 */
#include "core/widget/toggle_switch.hpp"
#include "core/widget/theme_colors.hpp"

#include <QPainter>

namespace quillon {

ToggleSwitch::ToggleSwitch(const QString& objectName, QWidget* parent) : QAbstractButton(parent) {
    setObjectName(objectName);
    setCheckable(true);
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    // The tile around it takes the focus and the keys.
    setFocusPolicy(Qt::NoFocus);
    // The state is still the old one here, so an off switch asks for true.
    connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT switchRequested(!isChecked()); });
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& scheme = theme_colors::scheme();
    const bool on = isChecked();
    // Inset by half the outline's width of 2, leaving a track of 42 by 22 with radius 11.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(scheme.primary);
    } else {
        p.setPen(QPen(scheme.outline, 2));
        p.setBrush(scheme.surfaceVariant);
    }
    p.drawRoundedRect(track, radius, radius);
    // Diameter 16 when on, 12 when off.
    const qreal knob = on ? track.height() - 6 : track.height() - 10;
    // On sits at the right, off at the left; right-to-left swaps them.
    const bool atEnd = on != isRightToLeft();
    const qreal cx = atEnd ? track.right() - radius : track.left() + radius;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? scheme.onPrimary : scheme.outline);
    p.drawEllipse(QPointF(cx, track.center().y()), knob / 2, knob / 2);
}

}  // namespace quillon
