#pragma once

#include "core/model/scene_drops.hpp"
#include "core/model/window_state.hpp"
#include "core/widget/tween.hpp"
#include "core/widget/window_scene_frames.hpp"

#include <QImage>
#include <QWidget>

#include <chrono>

namespace quillon {

class FrameTicker;

// The animated window picture for one state: a 20 s cycle and the same 14
// drops in every scene. A new state restarts the cycle and fades the new
// picture in over 600 ms. The cycle stands still while the picture cannot be
// seen and goes on from there when it can. Between state changes only the
// band where something moves is repainted, at the rate its slow motion
// needs; its opaque middle is a widget of its own, so nothing under the
// picture is painted again for it.
class WindowScene : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 220;
    static constexpr double kAspect = 0.95;
    static constexpr std::chrono::milliseconds kCycle{20000};
    static constexpr std::chrono::milliseconds kFadeIn{600};
    static constexpr double kCornerRadius = WindowSceneFrames::kCornerRadius;
    // The cloud, the fastest, crosses 1.6 glass widths (180 each) per
    // cycle: at this rate it moves at most a pixel a frame. Fades tick at
    // the full rate.
    static constexpr int kFrameIntervalMs = 69;

    explicit WindowScene(WindowState state, AnimationClock clock = steadyAnimationClock(),
                         QWidget* parent = nullptr);

    void setState(WindowState state);
    WindowState state() const { return m_state; }

    // The clock value in [0, 1) of the cycle.
    double cycle() const;
    double opacity() const;
    bool isTicking() const;

    // The disabled look: scale (1 normal) and blur sigma (0 none).
    void setLook(double scale, double blur);

    QSize sizeHint() const override;

    // The part of the picture that is opaque now and has a widget of its own.
    QRect opaqueCore() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::chrono::milliseconds elapsed() const;
    void tickStateChanged(bool running);
    void ticked();
    void changed();
    void placeCore();
    void drawFrame(QPainter& painter);
    // The picture as it is drawn: scaled about its centre.
    QRectF drawn(const QRectF& r) const;

    AnimationClock m_clock;
    Drops m_drops = makeDrops();
    WindowState m_state;
    FrameTicker* m_ticker;
    // Cycle time gathered while ticking, and when the current run began.
    std::chrono::milliseconds m_banked{0};
    std::optional<std::chrono::milliseconds> m_runningSince;
    std::chrono::milliseconds m_fadeStart{0};
    bool m_fading = false;
    double m_scale = 1;
    double m_blur = 0;
    WindowSceneFrames m_frames;
    // The frame last drawn, and it faded in at an opacity (-1: none yet).
    const QImage* m_shown = nullptr;
    QImage m_faded;
    double m_fadedAt = -1;
    bool m_stale = true;
    QWidget* m_core;
};

}  // namespace quillon
