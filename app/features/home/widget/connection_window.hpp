#pragma once

#include "core/model/window_state.hpp"
#include "core/widget/keyboard_rules.hpp"
#include "core/widget/tween.hpp"

#include <QAbstractButton>
#include <QImage>

namespace quillon {

class FrameTicker;
class WindowScene;

// The framed, tappable window picture: the scene in a box with corner radius
// 18 that casts one shadow (blue while connected), drawn smaller and blurred
// while the control is disabled.
class ConnectionWindow : public QAbstractButton, public FocusRingShape {
    Q_OBJECT

public:
    static constexpr double kBoxRadius = 18;
    static constexpr double kShadowOffset = 12;
    static constexpr double kShadowBlur = 28;
    static constexpr double kShadowSpread = -4;
    static constexpr QRgb kConnectedShadow = 0xFF3B7DDD;
    static constexpr std::chrono::milliseconds kShadowChange{250};
    static constexpr std::chrono::milliseconds kLookChange{300};
    static constexpr double kDisabledScale = 0.96;
    static constexpr double kDisabledBlur = 0.8;
    // Room around the picture for its shadow.
    static constexpr QMargins kShadowRoom{24, 16, 24, 40};
    // Between the picture and its focus ring.
    static constexpr double kRingGap = 2;

    explicit ConnectionWindow(AnimationClock clock, QWidget* parent = nullptr);

    // A change from code on the first call jumps; later changes animate.
    void present(WindowState state, bool enabled, const QString& title);

    WindowScene* scene() const { return m_scene; }
    // The shadow's colour and alpha now, for tests.
    QColor shadowColor() const;
    double scale() const;
    FocusRingPlace focusRingPlace() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Only the picture takes taps, not the room kept for its shadow.
    bool hitButton(const QPoint& pos) const override;

private:
    void tick();
    const QImage& shadowMask();
    // The shadow as it is laid now: at the look's scale, in its colour and
    // alpha, at the device's pixels.
    const QImage& laidShadow();

    AnimationClock m_clock;
    WindowScene* m_scene;
    FrameTicker* m_ticker;
    bool m_shown = false;
    Tween m_blue = Tween::at(0);   // 0: black shadow, 1: blue
    Tween m_alpha = Tween::at(0.35);
    Tween m_scale = Tween::at(1);
    Tween m_blur = Tween::at(0);
    QImage m_mask;
    QImage m_scaledMask;
    double m_maskScale = 1;
    QImage m_laid;
    QColor m_laidColor;
};

}  // namespace quillon
