/*
 * Turns an arc by stepping an angle on a timer, with a repaint at each step. Showing the widget
 * starts the timer and hiding it stops it; the angle is kept, so the arc goes on from where it
 * stopped.
 */
#include "features/common/widget/progress_spinner.hpp"

#include <QPainter>

namespace quillon {

namespace {
constexpr int kTickMs = 16;
// A full turn takes 360 / 6 = 60 ticks of 16 ms, about one second.
constexpr int kDegreesPerTick = 6;
}  // namespace

ProgressSpinner::ProgressSpinner(int side, QWidget* parent) : QWidget(parent), m_side(side) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + kDegreesPerTick) % 360;
        update();
    });
}

void ProgressSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = m_side / 8.0;
    QPen pen(palette().color(foregroundRole()), stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // The pen reaches half a stroke outside its path, so the inset keeps the arc within the
    // widget: side 24 gives stroke 3 and a box of 18.
    const QRectF box = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    // Qt counts arcs in sixteenths of a degree, counterclockwise; the negated start makes the arc
    // turn clockwise, with a quarter left open.
    p.drawArc(box, -m_angle * 16, 270 * 16);
}

// The tick stops while hidden, so a spinner in a hidden window costs nothing.
void ProgressSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_tick.start();
}

void ProgressSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_tick.stop();
}

}  // namespace quillon
