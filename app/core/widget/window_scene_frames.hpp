#pragma once

#include "core/model/scene_drops.hpp"
#include "core/model/window_state.hpp"
#include "core/widget/window_scene_painter.hpp"

#include <QImage>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace quillon {

// How the picture is shown: scaled about its centre and blurred with this
// sigma, in logical pixels (the disabled look); plain at 1 and 0.
struct SceneLook {
    double scale = 1;
    double blur = 0;
    bool plain() const { return scale == 1 && blur <= 0; }
    bool operator==(const SceneLook&) const = default;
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
    // The frame without its moving layers in the look, and what a moving
    // shape adds to it, made once per look.
    void makeStillInLook(SceneLayer first, SceneLayer last, const Drops& drops, const QColor& colour,
                         SceneLook look);
    // Those over `under`, into the parts of index `flash` (1 for the
    // storm's brightest flash).
    void makeStillInLook(SceneLayer last, const Drops& drops, const QColor& colour, SceneLook look,
                         const QImage& under, int flash);
    // `source` blurred and scaled about the middle into `target`.
    void inLook(const QImage& source, QImage& target, SceneLook look) const;
    // A frame in a look that held since the last frame: the kept layers and
    // each moving shape blurred once, the shapes laid where the look puts
    // them.
    const QImage& renderInLook(WindowState state, const Drops& drops,
                               const SceneSprites& sprites, SceneLook look);
    // The sun's: the still pictures mixed by the glow's pulse, and the frame
    // about the cloud made and blurred whole.
    const QImage& renderSunInLook(const SceneSprites& sprites, SceneLook look);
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
    // The look of the last frame, and what was made for it: the still
    // picture, what the shapes' colour adds and takes there, the blurred
    // shapes (by their picture's cache key) and each shape resampled for
    // where it falls between whole pixels.
    std::optional<SceneLook> m_lastLook;
    // Each away from the storm's flash and at its brightest.
    QImage m_stillInLook[2];
    QImage m_gainInLook[2];
    QImage m_lossInLook[2];
    // The sun's still pictures, gain and loss at each end of the glow's
    // pulse, as drawn; where the two still pictures in the look differ; the
    // frame about the cloud.
    QImage m_stillPlain[2];
    QImage m_gainPlain[2];
    QImage m_lossPlain[2];
    QRect m_pulseInLook;
    QImage m_aboutCloud;
    std::map<qint64, QImage> m_blurredShapes;
    std::map<std::pair<qint64, int>, QImage> m_laidShapes;
};

}  // namespace quillon
