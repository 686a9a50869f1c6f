/*
 * Paints a rounded bar, then fills the same path again with a moving gradient, so the band stays
 * within the corners. The band's place is computed from the clock at each paint; the ticker only
 * asks for repaints.
 */
#include "core/widget/shimmer_skeleton.hpp"

#include "core/widget/frame_ticker.hpp"
#include "core/widget/theme_colors.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quillon {

// `m_start` calls `m_clock`, so the clock must stay declared before it.
ShimmerSkeleton::ShimmerSkeleton(AnimationClock clock, QWidget* parent)
    : QWidget(parent),
      m_clock(std::move(clock)),
      m_start(m_clock()),
      m_ticker(new FrameTicker(this, [this] { update(); })) {
    setFixedSize(kBar);
    m_ticker->setWanted(true);
}

// Counted from construction and wrapped at each sweep: after 2300 ms it is 300 / 1000 = 0.3.
double ShimmerSkeleton::progress() const {
    return static_cast<double>((m_clock() - m_start).count() % kSweep.count()) / kSweep.count();
}

bool ShimmerSkeleton::isTicking() const { return m_ticker->isRunning(); }

void ShimmerSkeleton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(bar, theme_colors::withAlpha(theme_colors::theme().hint(), 0.16));

    // A band at 45 degrees crossing from beyond the left edge to beyond the
    // right one.
    const double w = width();
    const double h = height();
    // For the bar 48 wide the centre runs from -48 towards 96, and is at 24 halfway.
    const double centre = -w + progress() * (3 * w);
    // Equal spans of 2h across and down give the slant.
    QLinearGradient band(QPointF(centre - h, 0), QPointF(centre + h, h * 2));
    band.setSpread(QGradient::PadSpread);
    const QColor shine = theme_colors::scheme().secondary;
    band.setColorAt(0, theme_colors::withAlpha(shine, 0));
    band.setColorAt(0.5, theme_colors::withAlpha(shine, 0.35));
    band.setColorAt(1, theme_colors::withAlpha(shine, 0));
    p.fillPath(bar, band);
}

}  // namespace quillon
