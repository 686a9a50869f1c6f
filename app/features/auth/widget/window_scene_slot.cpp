/*
 * Paints a fixed-size square with rounded corners and a vertical gradient whose colour depends on
 * the look.
 */
#include "features/auth/widget/window_scene_slot.hpp"

#include <QPainter>
#include <QPainterPath>

namespace quillon {

WindowSceneSlot::WindowSceneSlot(Look look, QWidget* parent) : QWidget(parent), m_look(look) {
    setObjectName(QStringLiteral("windowScene"));
    setFixedSize(size, size);
    // A picture: never mirrored in right-to-left locales.
    setLayoutDirection(Qt::LeftToRight);
}

void WindowSceneSlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius, radius);
    // Any look but connecting gets the grey. The bottom colour is derived from the top one:
    // darker(160) divides the brightness by 1.6, so 103 becomes about 64.
    const QColor top = m_look == Look::connecting ? QColor(0x2B, 0x3A, 0x67) : QColor(0x3A, 0x3F, 0x4B);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, top);
    sky.setColorAt(1, top.darker(160));
    p.fillPath(clip, sky);
}

}  // namespace quillon
