#pragma once

#include "core/model/scene_drops.hpp"
#include "core/model/window_state.hpp"
#include "core/widget/window_scene_painter.hpp"

#include <QImage>

#include <map>
#include <optional>
#include <utility>

namespace quillon {

// How the picture is shown: scaled about its centre and blurred with this
// sigma, in logical pixels (the disabled look); plain at 1 and 0.
struct SceneLook {
    double scale = 1;
    double blur = 0;
    bool plain() const { return scale == 1 && blur <= 0; }
};

// Renders the frames of the window picture clipped to its rounded corners.
// The layers under and over the moving ones look the same all through a
// state: they are drawn once per state and size, and a frame draws only what
// moves between them.
class WindowSceneFrames {
public:
    static constexpr double kCornerRadius = 14;

    // The frame at clock value t, in device pixels of `ratio`, in `look`.
    const QImage& render(QSize size, qreal ratio, WindowState state, double t, const Drops& drops,
                         SceneLook look = {});

private:
    const QImage& kept(SceneLayer first, SceneLayer last, const Drops& drops);
    void clipToCorners(QPainter& painter) const;
    // Clears what was drawn outside the rounded corners.
    void cutCorners(QPainter& painter) const;

    QSize m_size;
    qreal m_ratio = 0;
    std::optional<WindowState> m_state;
    std::map<std::pair<SceneLayer, SceneLayer>, QImage> m_kept;
    QImage m_frame;
    // The frame blurred, and in a look other than plain.
    QImage m_blurred;
    QImage m_looked;
};

}  // namespace quillon
