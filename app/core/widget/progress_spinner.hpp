#pragma once

#include "core/theme/app_theme.hpp"
#include "core/widget/tween.hpp"

#include <QColor>
#include <QWidget>

namespace quillon {

class FrameTicker;

// A circular progress indicator of a fixed side: an open arc that turns once
// a second on the frame ticker, so it stops while hidden or minimised.
class ProgressSpinner : public QWidget {
    Q_OBJECT

public:
    // The arc's colour: a role of the theme's scheme, read at paint time.
    using Ink = QColor ColorScheme::*;

    ProgressSpinner(int side, qreal stroke, Ink ink, AnimationClock clock = steadyAnimationClock(),
                    QWidget* parent = nullptr);

    QSize sizeHint() const override { return {m_side, m_side}; }
    bool isTurning() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_side;
    qreal m_stroke;
    Ink m_ink;
    AnimationClock m_clock;
    FrameTicker* m_ticker;
};

}  // namespace quillon
