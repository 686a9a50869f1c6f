#pragma once

#include "core/widget/tween.hpp"

#include <QWidget>

namespace quillon {

class FrameTicker;

// A placeholder bar (48 by 18, corner radius 8, the hint colour at alpha
// 0.16) over which a band of the secondary colour sweeps once a second.
class ShimmerSkeleton : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize kBar{48, 18};
    static constexpr std::chrono::milliseconds kSweep{1000};

    explicit ShimmerSkeleton(AnimationClock clock = steadyAnimationClock(), QWidget* parent = nullptr);

    // The sweep's progress in [0, 1).
    double progress() const;
    bool isTicking() const;

    QSize sizeHint() const override { return kBar; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AnimationClock m_clock;
    std::chrono::milliseconds m_start;
    FrameTicker* m_ticker;
};

}  // namespace quillon
