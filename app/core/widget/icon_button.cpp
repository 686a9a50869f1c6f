/*
 * Draws an icon centred in a fixed square, over a circular wash that is stronger when pressed than
 * when hovered. The hover flag is kept by the enter and leave events, and the ink is read from the
 * theme at each paint.
 */
#include "core/widget/icon_button.hpp"
#include "core/widget/theme_colors.hpp"

#include "core/widget/icon_view.hpp"
#include "core/widget/tinted_icon.hpp"

#include <QPainter>

namespace quillon {

IconButton::IconButton(const QString& objectName, const QString& icon, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon) {
    setObjectName(objectName);
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

FocusRingPlace IconButton::focusRingPlace() const {
    // 48 less 4 on either side makes a circle 40 wide, so the ring's radius is 20; paintEvent()
    // insets its wash alike.
    const QRectF circle = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
    return {circle, circle.width() / 2};
}

void IconButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void IconButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = theme_colors::scheme().onSurface;
    const QRectF circle = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
    if (isDown() || m_hovered) {
        QColor wash = ink;
        wash.setAlphaF(isDown() ? 0.12 : 0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(wash);
        p.drawEllipse(circle);
    }
    const int side = IconView::kSide;
    // Flipping maps x to 48 - x, so the centred icon from 12 to 36 keeps its place.
    if (m_mirror && isRightToLeft()) {
        p.translate(width(), 0);
        p.scale(-1, 1);
    }
    p.drawPixmap((width() - side) / 2, (height() - side) / 2, tintedIcon(m_icon, ink, side, devicePixelRatioF()));
}

}  // namespace quillon
