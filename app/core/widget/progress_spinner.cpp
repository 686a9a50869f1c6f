/*
 * Paints a 270 degree arc whose start angle is computed from the clock at each paint, so a late
 * frame costs smoothness but not speed. The ticker only asks for repaints.
 */
#include "core/widget/progress_spinner.hpp"

#include "core/widget/frame_ticker.hpp"
#include "core/widget/theme_colors.hpp"

#include <QPainter>

namespace quillon {

namespace {
constexpr int kTurnMs = 1000;
constexpr int kArcDegrees = 270;
}  // namespace

ProgressSpinner::ProgressSpinner(int side, qreal stroke, Ink ink, AnimationClock clock, QWidget* parent)
    : QWidget(parent),
      m_side(side),
      m_stroke(stroke),
      m_ink(ink),
      m_clock(std::move(clock)),
      m_ticker(new FrameTicker(this, [this] { update(); })) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Turns whenever it can be seen; the ticker stops it otherwise.
    m_ticker->setWanted(true);
}

bool ProgressSpinner::isTurning() const { return m_ticker->isRunning(); }

void ProgressSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(theme_colors::scheme().*m_ink, m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // The part of the current turn: at 1250 ms it is 250 / 1000 = 0.25.
    const double turn = static_cast<double>(m_clock().count() % kTurnMs) / kTurnMs;
    // Half the stroke, or the pen's outer half would be cut off at the edge.
    const qreal inset = m_stroke / 2;
    // Qt counts sixteenths of a degree, counter-clockwise, so the minus turns it clockwise: 0.25
    // gives -1440.
    p.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), static_cast<int>(-turn * 360 * 16),
              kArcDegrees * 16);
}

}  // namespace quillon
