#pragma once

#include "core/model/scene_drops.hpp"
#include "core/model/window_state.hpp"

#include <QColor>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <utility>
#include <vector>

class QImage;
class QPainter;

namespace quillon {

// Where the window picture's parts lie on a canvas of the given size; every
// position scales with it.
struct WindowSceneGeometry {
    QRectF frame;
    QRectF glass;
    QRectF sill;

    explicit WindowSceneGeometry(QSizeF size);
};

// Where anything that moves can be drawn: the whole width, since the cloud
// and the fog pass beyond the frame, from the top of the sun's glow to the
// end of the longest drop below the glass.
QRectF movingBounds(QSizeF size);

// The glass gradient's colours of a state, top (stop 0), middle (0.55) and
// bottom (1).
struct GlassColors {
    QColor top, middle, bottom;
    static GlassColors of(WindowState state);
};

// Strength of the lightning's white over the glass at clock value t: 0
// between flashes, up to 0.8.
double lightningAlpha(double t);

// One frame of the window picture: wall, sky with the state's weather behind
// the glass, rain, frame and sill. A pure function of its inputs; t is the
// clock value in [0, 1) of the 20 s cycle. Always drawn left to right.
void paintWindowScene(QPainter& painter, QSizeF size, WindowState state, double t,
                      const Drops& drops);

// The picture's layers, bottom to top, in the order they are drawn.
enum class SceneLayer { wall, glass, sky, reflection, rain, wetBand, frame, sill };

// Draws the layers from `first` to `last`, both included, of one frame.
void paintWindowSceneLayers(QPainter& painter, QSizeF size, WindowState state, double t,
                            const Drops& drops, SceneLayer first, SceneLayer last);

// The lowest and the highest layer that draw something moving at t; every
// layer outside them looks the same at every t of the state.
std::pair<SceneLayer, SceneLayer> movingLayers(WindowState state, double t);

// A moving shape of a frame: its picture, made once per ratio in opaque
// colours at the device's pixels, where its top left lies and the alpha it
// is laid at.
struct SceneSprite {
    const QImage* picture;
    QPointF at;
    double alpha;
};

// The moving layers of a frame at t as shapes of one colour laid over the
// layers under them, bottom to top, where they are all such shapes: the fog
// and the rain, the storm's under its flash, the cloud over the sun's glow.
// A look made of the kept layers and these shapes, each blurred once, is a
// frame's blurred look to a step or two.
struct SceneSprites {
    QColor colour;
    std::vector<SceneSprite> shapes;
    // How far what lies under them is from its first still picture to its
    // second (the storm's flash, the sun's pulse), 0 to 1.
    double between = 0;
};

// The sun's glow's strength at its two still pictures.
inline constexpr double kSunPulses[2] = {0.7, 1};

// A moment of the storm's brightest flash.
inline constexpr double kBrightestFlash = 0.25 / 7;
std::optional<SceneSprites> movingSprites(QSizeF size, qreal ratio, WindowState state, double t,
                                          const Drops& drops);

// Over the kept layers under the moving ones (those at t = 0, for the storm
// under the rain), what lies under the shapes at the state's still picture
// `which`, 0 or 1: the sun's glow at each of kSunPulses, the storm's glass
// with no flash and at its brightest.
void paintStillUnderSprites(QPainter& painter, QSizeF size, WindowState state, int which);

// Every pair movingLayers gives for a state, whatever t.
std::vector<std::pair<SceneLayer, SceneLayer>> movingLayersOf(WindowState state);

}  // namespace quillon
