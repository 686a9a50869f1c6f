/*
 * Paints a window with weather behind its glass, either as a run of layers or split into still
 * layers and moving sprites laid over them. paintWindowScene and paintWindowSceneLayers draw layer
 * by layer, while movingLayers, movingSprites and paintStillUnderSprites serve callers that keep
 * the still part. Both routes take cloud, fog and drops from the same helpers, so a shape lies at
 * the same place in either. Pictures costly to draw are kept in thread_local variables, and
 * sprites point into them, so they must be used before the same thread asks for another size or
 * ratio.
 */
#include "core/widget/window_scene_painter.hpp"

#include "core/theme/with_alpha.hpp"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace quillon {

namespace {

// One full turn in radians: sin(kTau * n * t) runs through n periods while t goes from 0 to 1.
constexpr double kTau = 2 * std::numbers::pi;
// Drops are shorter than 14; the round cap of the pen adds to it.
constexpr double kLongestDrop = 15;

// The fixed colours of the room around the glass.
const QColor kWallCentre(0xFF2B3342);
const QColor kWallOutside(0xFF0B0D12);
const QColor kFrameBrown(0xFF3B2A1F);
const QColor kBarBrown(0xFF6B4C34);
const QColor kSillDark(0xFF3F2C1F);
const QColor kSillBottom(0xFF140E0A);

const QColor kRain(0xFFB7D4F0);
const QColor kSunGlow(0xFFFFB089);
const QColor kSunDisc(0xFFFF7A45);

// A colour's own hue at alpha 0, so gradients towards "transparent" do not
// pass through grey.
QColor clear(const QColor& c) { return withAlpha(c, 0); }

// The fractional part, in [0, 1) for negative input too, because floor rounds down: 1.25 gives
// 0.25 and -0.25 gives 0.75.
double wrap(double v) { return v - std::floor(v); }

void paintWall(QPainter& p, QSizeF size) {
    // The light sits a fifth of the half height above the middle: on a canvas 300 tall, at y = 120
    // instead of 150.
    const QPointF centre(size.width() / 2, size.height() / 2 * (1 - 0.2));
    QRadialGradient g(centre, 1.1 * std::min(size.width(), size.height()));
    g.setColorAt(0, kWallCentre);
    g.setColorAt(1, kWallOutside);
    // Past the radius the outer colour goes on, which fills the far ends of a canvas much longer
    // than it is wide.
    g.setSpread(QGradient::PadSpread);
    p.fillRect(QRectF(QPointF(0, 0), size), g);
}

// A part of the sky kept as a picture, made again only for another key or
// pixel ratio: a translucent disc this large is filled in so many spans
// that Qt shares them out to its thread pool at every frame, while a kept
// picture is copied in one go on the UI thread.
struct KeptPicture {
    QImage image;
    // Callers use lengths as keys, so -1 forces the first drawing. The ratio alone would not: a
    // null QImage reports a ratio of 1.
    double key = -1;

    // The reference stays the same for the life of this object, but a call with another key or
    // ratio replaces the picture behind it. `size` is not compared, so the key has to change
    // whenever the size or anything else `draw` uses does.
    const QImage& get(double forKey, QSizeF size, qreal ratio, const std::function<void(QPainter&)>& draw) {
        if (forKey != key || image.devicePixelRatio() != ratio) {
            image = QImage((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            // Set before the painter opens, so `draw` works in logical units whatever the ratio.
            image.setDevicePixelRatio(ratio);
            // A new QImage holds undefined pixels; without this, they would show around the shape.
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            draw(p);
            key = forKey;
        }
        return image;
    }
};

// A painter without a device is treated as having one pixel per unit.
qreal ratioOf(const QPainter& p) { return p.device() ? p.device()->devicePixelRatioF() : 1; }

// Whole device pixels around `bounds`, with a pixel of room for soft edges.
QRect deviceAround(const QRectF& bounds, qreal ratio) {
    // From 10.2 to 20.6 at ratio 2 is 20.4 to 41.2 in device pixels, which widens to 20 to 42 and,
    // with the margin, 19 to 43.
    return QRectF(bounds.topLeft() * ratio, bounds.size() * ratio).toAlignedRect().adjusted(-1, -1, 1, 1);
}

// What `draw` paints inside `bounds`, alone on a picture of whole device
// pixels, and where that picture lies. Such a picture is copied at the
// device's own scale, which Qt does on the calling thread, where it shares
// a translucent fill of many spans out to its thread pool. (The painter it
// is laid with maps the picture's pixels to the device's at its ratio.)
struct Layer {
    QImage image;
    // In logical units, so it may be a fraction while still naming a whole device pixel: device
    // pixel 19 at ratio 2 is 9.5.
    QPointF at;
};

// Takes only the ratio and the render hints from `p` and paints nothing on it; the caller lays the
// result itself.
Layer drawnAlone(const QPainter& p, const QRectF& bounds, const std::function<void(QPainter&)>& draw) {
    const qreal ratio = ratioOf(p);
    const QRect device = deviceAround(bounds, ratio);
    Layer layer{QImage(device.size(), QImage::Format_ARGB32_Premultiplied), QPointF(device.topLeft()) / ratio};
    layer.image.setDevicePixelRatio(ratio);
    layer.image.fill(Qt::transparent);
    QPainter g(&layer.image);
    g.setRenderHints(p.renderHints());
    // Lets `draw` use the scene's coordinates: what lies at layer.at lands on the picture's first
    // pixel.
    g.translate(-layer.at);
    draw(g);
    return layer;
}

// A shape that `draw` paints in opaque colours, wholly inside `bounds`, to
// be laid at `alpha` over what is under it.
struct Translucent {
    QRectF bounds;
    double alpha;
    std::function<void(QPainter&)> draw;
};

// Each shape drawn opaque, which Qt fills on the calling thread, side by
// side on one picture, then laid at its alpha: the same pixels as drawing it
// translucent, with no hand-off to Qt's pool.
void paintTranslucent(QPainter& p, const std::vector<Translucent>& shapes) {
    const qreal ratio = ratioOf(p);
    std::vector<QRect> cells;
    QSize strip;
    for (const auto& shape : shapes) {
        // Cells are in device pixels. They share one row, so the strip grows in width with each
        // shape and is as tall as the tallest cell.
        cells.push_back(deviceAround(shape.bounds, ratio));
        strip = QSize(strip.width() + cells.back().width(), std::max(strip.height(), cells.back().height()));
    }
    // With no shapes the strip keeps QSize's invalid default, which counts as empty, so no painter
    // is opened on a null image.
    if (strip.isEmpty()) return;
    QImage layers(strip, QImage::Format_ARGB32_Premultiplied);
    layers.setDevicePixelRatio(ratio);
    layers.fill(Qt::transparent);
    {
        // The scope around this painter ends it before the strip is read as a source below.
        QPainter g(&layers);
        g.setRenderHints(p.renderHints());
        int x = 0;
        for (size_t i = 0; i < shapes.size(); ++i) {
            // Without save and restore the shifts would add up, and one shape's pen and brush
            // would carry over to the next.
            g.save();
            // Moves a shape from its place in the scene to its cell. With ratio 2, a cell starting
            // at device pixel 100 and x = 24, the shift is (24 - 100) / 2 = -38, so scene position
            // 50 lands at 12, which is strip pixel 24.
            g.translate((QPointF(x, 0) - QPointF(cells[i].topLeft())) / ratio);
            shapes[i].draw(g);
            g.restore();
            x += cells[i].width();
        }
    }
    p.save();
    // Read once before the loop: multiplying the painter's current opacity each time would make
    // every shape fainter than the one before.
    const double opacity = p.opacity();
    int x = 0;
    for (size_t i = 0; i < shapes.size(); ++i) {
        p.setOpacity(opacity * shapes[i].alpha);
        // The source rectangle counts the strip's pixels and the target logical units. Both cover
        // the same number of device pixels, so nothing is rescaled. `x` has to advance here
        // exactly as it did when the cells were drawn.
        p.drawImage(QRectF(QPointF(cells[i].topLeft()) / ratio, QSizeF(cells[i].size()) / ratio), layers,
                    QRectF(QPointF(x, 0), QSizeF(cells[i].size())));
        x += cells[i].width();
    }
    p.restore();
}

// Swings between 0.7 and 1, starting from 0.85. These limits are the values of kSunPulses, and
// movingSprites relies on that, so they must change together.
double sunPulse(double t) { return 0.85 + 0.15 * std::sin(kTau * 0.6 * t); }

// Everything scales with the glass: one 200 wide puts the centre 36 from its right edge, with a
// glow of radius 44 and a disc of radius 12. The glow thus reaches 8 past the glass, and no clip
// stops it.
void paintSunAt(QPainter& p, const QRectF& glass, double pulse) {
    const QPointF c(glass.right() - 0.18 * glass.width(), glass.top() + 0.22 * glass.height());
    const double a = 0.22 * glass.width();
    thread_local KeptPicture glow;
    // Drawn at full strength around its own centre, so one picture serves every pulse and place;
    // the radius alone decides how it looks and is enough as a key.
    const QImage& full = glow.get(a, QSizeF(2 * a, 2 * a), ratioOf(p), [a](QPainter& g) {
        QRadialGradient gradient(QPointF(a, a), a);
        gradient.setColorAt(0, withAlpha(kSunGlow, 0.55));
        gradient.setColorAt(1, clear(kSunGlow));
        g.setBrush(gradient);
        g.drawEllipse(QPointF(a, a), a, a);
    });
    // Pulsing: the whole glow's alpha follows the strength.
    p.save();
    p.setOpacity(p.opacity() * pulse);
    p.drawImage(c - QPointF(a, a), full);
    // Restored before the disc is drawn, so that only the glow pulses and the disc keeps its full
    // colour.
    p.restore();
    p.setPen(Qt::NoPen);
    p.setBrush(kSunDisc);
    const double r = 0.06 * glass.width();
    p.drawEllipse(c, r, r);
}

void paintSun(QPainter& p, const QRectF& glass, double t) { paintSunAt(p, glass, sunPulse(t)); }

// The cloud's picture and where its top left lies at t.
std::pair<const QImage*, QPointF> cloudAt(const QRectF& glass, double t, qreal ratio) {
    const double W = glass.width();
    const double H = glass.height();
    // Runs from 0.3 W left of the glass to 0.3 W right of it. The circles reach from -0.06 W to
    // 0.185 W around this point, so the cloud is wholly outside the glass at both ends, and the
    // clock's restart does not make it jump in view.
    const double x0 = glass.left() - 0.3 * W + 1.6 * W * t;
    const double y0 = glass.top() + 0.45 * H;
    struct Circle {
        // dx and r are fractions of the glass width, dy of its height. The radius uses the width
        // for both axes, which keeps the circles round on a glass of any shape.
        double dx, dy, r;
    };
    static constexpr Circle circles[] = {
        {0, 0, 0.06}, {0.05, -0.02, 0.05}, {0.1, 0, 0.055}, {0.14, 0.01, 0.045}};
    // The circles' bounds around the cloud's origin.
    QRectF bounds;
    for (const auto& c : circles)
        bounds |= QRectF(c.dx * W - c.r * W, c.dy * H - c.r * W, 2 * c.r * W, 2 * c.r * W);
    thread_local KeptPicture cloud;
    // The shape depends on both sides of the glass, so the key folds them into one number: 300 by
    // 200 gives 3000200.
    const QImage& shape = cloud.get(W * 1e4 + H, bounds.size(), ratio, [&](QPainter& g) {
        // Circles that overlap lay this white twice, so the cloud is denser where they meet: 0.55
        // + 0.45 * 0.55 is about 0.8.
        g.setBrush(withAlpha(Qt::white, 0.55));
        for (const auto& c : circles)
            g.drawEllipse(QPointF(c.dx * W, c.dy * H) - bounds.topLeft(), c.r * W, c.r * W);
    });
    // The bounds start left of and above the cloud's origin, so their negative top left is added
    // to find the picture's corner.
    return {&shape, QPointF(x0, y0) + bounds.topLeft()};
}

void paintCloud(QPainter& p, const QRectF& glass, double t) {
    const auto [shape, at] = cloudAt(glass, t, ratioOf(p));
    p.drawImage(at, *shape);
}

// The two fog banks at t: white ellipses laid at this alpha.
constexpr double kFogAlpha = 0.18;

struct FogBank {
    QPointF centre;
    double rx, ry;
};

std::array<FogBank, 2> fogBanks(const QRectF& glass, double t) {
    const double W = glass.width();
    const double H = glass.height();
    // The first bank drifts right and the second left, at different speeds. At t = 0.9, 1.2 * t is
    // 1.08, so m1 is 0.08 and the first bank is back near the left edge.
    const double m1 = wrap(1.2 * t);
    const double m2 = wrap(0.8 * t);
    return {FogBank{QPointF(glass.left() + m1 * W, glass.top() + 0.35 * H), 0.35 * W, 0.09 * H},
            FogBank{QPointF(glass.left() + (1 - m2) * W, glass.top() + 0.7 * H), 0.3 * W, 0.08 * H}};
}

void paintFog(QPainter& p, const QRectF& glass, double t) {
    std::vector<Translucent> banks;
    for (const FogBank& b : fogBanks(glass, t)) {
        // The closure copies the bank, because the array behind `b` is gone when paintTranslucent
        // calls it after the loop.
        banks.push_back({QRectF(b.centre - QPointF(b.rx, b.ry), QSizeF(2 * b.rx, 2 * b.ry)), kFogAlpha,
                         [b](QPainter& layer) {
                             layer.setPen(Qt::NoPen);
                             layer.setBrush(Qt::white);
                             layer.drawEllipse(b.centre, b.rx, b.ry);
                         }});
    }
    paintTranslucent(p, banks);
}

void paintGlass(QPainter& p, const QRectF& glass, WindowState state) {
    const auto colors = GlassColors::of(state);
    QLinearGradient sky(glass.topLeft(), glass.bottomLeft());
    sky.setColorAt(0, colors.top);
    sky.setColorAt(0.55, colors.middle);
    sky.setColorAt(1, colors.bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(glass, 2, 2);
}

void paintSky(QPainter& p, const QRectF& glass, WindowState state, double t) {
    // Rain has no part here although it is weather too: it belongs to a layer above the
    // reflection.
    switch (state) {
        case WindowState::connected:
            // Sun first, so the cloud passes in front of it.
            paintSun(p, glass, t);
            paintCloud(p, glass, t);
            break;
        case WindowState::connecting: paintFog(p, glass, t); break;
        case WindowState::error:
            // Between flashes the alpha is exactly 0, and then no picture as large as the glass is
            // made.
            if (const double alpha = lightningAlpha(t); alpha > 0)
                paintTranslucent(p, {{glass, alpha, [&glass](QPainter& layer) { layer.fillRect(glass, Qt::white); }}});
            break;
        case WindowState::disconnected: break;
    }
}

void paintReflection(QPainter& p, const QRectF& glass) {
    // The same on every frame: made once per place and ratio.
    thread_local QRectF madeFor;
    // One picture per thread, for the last glass only: windows of different sizes drawn in turn on
    // a thread make it again each time.
    thread_local Layer made;
    if (glass != madeFor || made.image.devicePixelRatio() != ratioOf(p)) {
        made = drawnAlone(p, glass, [&glass](QPainter& g) {
            // The gradient ends at the centre and stays clear beyond it, so the glint covers only
            // the upper left part of the glass.
            QLinearGradient reflection(glass.topLeft(), glass.center());
            reflection.setColorAt(0, withAlpha(Qt::white, 0.12));
            reflection.setColorAt(1, clear(Qt::white));
            g.setPen(Qt::NoPen);
            g.setBrush(reflection);
            g.drawRoundedRect(glass, 2, 2);
        });
        madeFor = glass;
    }
    p.drawImage(made.at, made.image);
}

bool rains(WindowState state) {
    return state == WindowState::disconnected || state == WindowState::error;
}

// A drop at t: its streak, the pen and alpha it is laid with and the
// bounds of what it paints.
struct RainDrop {
    QLineF line;
    QPen pen;
    double alpha;
    QRectF bounds;
};

RainDrop rainDrop(const QRectF& glass, WindowState state, double t, const Drop& d) {
    QPen pen(kRain, 1.4);
    pen.setCapStyle(Qt::RoundCap);
    // A round cap reaches half the pen's width past each end, here 0.7. The bounds must include
    // it, or the cell made from them could cut the streak.
    const double cap = pen.widthF() / 2;
    const double x = glass.left() + d.x * glass.width();
    // Only the streak's upper end is wrapped into the glass; the lower one may hang below it,
    // which is why movingBounds adds kLongestDrop. With speed 3, phase 0.5 and t = 0.25 the sum is
    // 1.25, so the drop starts a quarter of the way down.
    const double y = glass.top() + wrap(d.speed * t + d.phase) * glass.height();
    const QLineF line(QPointF(x, y), QPointF(x + 0.6, y + d.length));
    return {line, pen, state == WindowState::error ? 0.35 : 0.55,
            QRectF(line.p1(), line.p2()).adjusted(-cap, -cap, cap, cap)};
}

void paintRain(QPainter& p, const QRectF& glass, WindowState state, double t,
               const Drops& drops) {
    // Each drop alone, as over one another they show stronger.
    std::vector<Translucent> rain;
    for (const auto& d : drops) {
        const RainDrop drop = rainDrop(glass, state, t, d);
        // Copies the drop, which is local to this turn of the loop while the closure runs after
        // it.
        rain.push_back({drop.bounds, drop.alpha, [drop](QPainter& layer) {
                            layer.setPen(drop.pen);
                            layer.drawLine(drop.line);
                        }});
    }
    paintTranslucent(p, rain);
}

void paintWetBand(QPainter& p, const QRectF& glass) {
    // Eight units high whatever the size of the glass, fading in from clear at the top.
    const QRectF wet(QPointF(glass.left(), glass.bottom() - 8), glass.bottomRight());
    QLinearGradient band(wet.topLeft(), wet.bottomLeft());
    band.setColorAt(0, clear(kRain));
    band.setColorAt(1, withAlpha(kRain, 0.25));
    p.fillRect(wet, band);
}

void paintFrame(QPainter& p, const QRectF& frame, const QRectF& glass) {
    // The stroke is centred on the frame's edge, so 3 of its 6 units lie inside. The glass begins
    // 7 inside, which leaves a strip of 4 between them.
    p.setPen(QPen(kFrameBrown, 6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 2, 2);

    const QPointF c = glass.center();
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(QPointF(c.x() - 2, glass.top()), QPointF(c.x() + 2, glass.bottom())),
               kBarBrown);
    p.fillRect(QRectF(QPointF(glass.left(), c.y() - 2), QPointF(glass.right(), c.y() + 2)),
               kBarBrown);
    const QColor highlight = withAlpha(Qt::white, 0.08);
    // The vertical bar catches light only on its top end, the horizontal one along its whole upper
    // edge.
    p.fillRect(QRectF(QPointF(c.x() - 2, glass.top()), QPointF(c.x() + 2, glass.top() + 1)),
               highlight);
    p.fillRect(QRectF(QPointF(glass.left(), c.y() - 2), QPointF(glass.right(), c.y() - 1)),
               highlight);
}

void paintSill(QPainter& p, const QRectF& sill) {
    QPainterPath shape;
    constexpr double r = 4;
    shape.moveTo(sill.topLeft());
    shape.lineTo(sill.topRight());
    shape.lineTo(sill.right(), sill.bottom() - r);
    // The corner itself is the control point, so the curve leaves and meets the straight edges
    // without a kink.
    shape.quadTo(sill.bottomRight(), QPointF(sill.right() - r, sill.bottom()));
    shape.lineTo(sill.left() + r, sill.bottom());
    shape.quadTo(sill.bottomLeft(), QPointF(sill.left(), sill.bottom() - r));
    shape.closeSubpath();
    QLinearGradient wood(sill.topLeft(), sill.bottomLeft());
    wood.setColorAt(0, kBarBrown);
    wood.setColorAt(0.5, kSillDark);
    wood.setColorAt(1, kSillBottom);
    p.fillPath(shape, wood);

    // The shadow falls below the sill's rectangle, so the sill layer paints 6 units further down
    // than the geometry says.
    const QRectF shadow(QPointF(sill.left(), sill.bottom()),
                        QPointF(sill.right(), sill.bottom() + 6));
    QLinearGradient fade(shadow.topLeft(), shadow.bottomLeft());
    fade.setColorAt(0, withAlpha(Qt::black, 0.35));
    fade.setColorAt(1, clear(Qt::black));
    p.fillRect(shadow, fade);
}

}  // namespace

// A canvas of 400 by 300 gives a frame at (24, 15) of 352 by 234, a glass at (31, 22) of 338 by
// 220 and a sill at (8, 248) of 384 by 30. The inset of 7 and the overlap of 1 are fixed units and
// do not scale.
WindowSceneGeometry::WindowSceneGeometry(QSizeF size) {
    const double w = size.width();
    const double h = size.height();
    frame = QRectF(0.06 * w, 0.05 * h, 0.88 * w, 0.78 * h);
    glass = frame.adjusted(7, 7, -7, -7);
    sill = QRectF(0.02 * w, frame.bottom() - 1, 0.96 * w, 0.1 * h);
}

QRectF movingBounds(QSizeF size) {
    const QRectF glass = WindowSceneGeometry(size).glass;
    // Repeats the sun's centre and glow radius from paintSunAt and must follow them. For a glass
    // at y = 22 of 338 by 220 it is 22 + 48.4 - 74.36 = -3.96, above the glass; a glass taller
    // than wide keeps the glow below its own top.
    const double glowTop = glass.top() + 0.22 * glass.height() - 0.22 * glass.width();
    const double top = std::min(glass.top(), glowTop);
    const double bottom = glass.bottom() + kLongestDrop;
    return QRectF(0, top, size.width(), bottom - top);
}

GlassColors GlassColors::of(WindowState state) {
    switch (state) {
        case WindowState::disconnected:
            return {QColor(0xFF2A2F38), QColor(0xFF383F4A), QColor(0xFF4B525E)};
        case WindowState::connecting:
            return {QColor(0xFF353A4A), QColor(0xFF6E5546), QColor(0xFFB48464)};
        case WindowState::connected:
            return {QColor(0xFF1F4FA8), QColor(0xFF3B7DDD), QColor(0xFF87B7F2)};
        case WindowState::error:
            return {QColor(0xFF3B0F12), QColor(0xFF7B2D26), QColor(0xFFFF7A45)};
    }
    // Reached only by a value outside the enum; the colours are then invalid ones.
    return {};
}

double lightningAlpha(double t) {
    // Only the tip of each sine wave counts, which gives seven short flashes per cycle, each about
    // a tenth of its period long.
    const double v = std::max(0.0, std::sin(kTau * 7 * t) - 0.95);
    // A sine of 0.97 gives 0.4, and from 0.99 on the cap of 0.8 holds. Between flashes the result
    // is exactly 0, which callers test for.
    return 20 * v > 0 ? std::min(20 * v, 0.8) : 0.0;
}

void paintWindowScene(QPainter& painter, QSizeF size, WindowState state, double t,
                      const Drops& drops) {
    paintWindowSceneLayers(painter, size, state, t, drops, SceneLayer::wall, SceneLayer::sill);
}

void paintWindowSceneLayers(QPainter& painter, QSizeF size, WindowState state, double t,
                            const Drops& drops, SceneLayer first, SceneLayer last) {
    const WindowSceneGeometry g(size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Compares enumerators, so the calls below must stand in the order of SceneLayer; a layer
    // moved in one place has to move in the other.
    const auto drawn = [&](SceneLayer layer) { return first <= layer && layer <= last; };
    if (drawn(SceneLayer::wall)) paintWall(painter, size);
    if (drawn(SceneLayer::glass)) paintGlass(painter, g.glass, state);
    if (drawn(SceneLayer::sky)) paintSky(painter, g.glass, state, t);
    if (drawn(SceneLayer::reflection)) paintReflection(painter, g.glass);
    if (drawn(SceneLayer::rain) && rains(state)) paintRain(painter, g.glass, state, t, drops);
    if (drawn(SceneLayer::wetBand) && rains(state)) paintWetBand(painter, g.glass);
    if (drawn(SceneLayer::frame)) paintFrame(painter, g.frame, g.glass);
    if (drawn(SceneLayer::sill)) paintSill(painter, g.sill);
    painter.restore();
}

// The wet band is in no moving range, as it does not depend on t. During a flash the range also
// takes in the reflection, which is still but lies between two layers that change.
std::pair<SceneLayer, SceneLayer> movingLayers(WindowState state, double t) {
    switch (state) {
        case WindowState::connected:
        case WindowState::connecting: return {SceneLayer::sky, SceneLayer::sky};
        case WindowState::error:
            // A flash lies under the reflection, the rain over it.
            if (lightningAlpha(t) > 0) return {SceneLayer::sky, SceneLayer::rain};
            return {SceneLayer::rain, SceneLayer::rain};
        case WindowState::disconnected: return {SceneLayer::rain, SceneLayer::rain};
    }
    return {SceneLayer::wall, SceneLayer::sill};
}

std::optional<SceneSprites> movingSprites(QSizeF size, qreal ratio, WindowState state, double t,
                                          const Drops& drops) {
    const QRectF glass = WindowSceneGeometry(size).glass;
    // A pixel of room round each for its soft edge.
    constexpr double pad = 1;
    if (state == WindowState::connecting) {
        // One picture per bank, as their sizes differ. With a shared one, both sprites would point
        // to the same image, holding only the second bank.
        thread_local KeptPicture pictures[2];
        SceneSprites sprites{Qt::white, {}};
        int i = 0;
        for (const FogBank& b : fogBanks(glass, t)) {
            const QSizeF box(2 * (b.rx + pad), 2 * (b.ry + pad));
            const QImage& picture = pictures[i++].get(b.rx * 1e4 + b.ry, box, ratio, [&](QPainter& g) {
                g.setBrush(Qt::white);
                g.drawEllipse(QPointF(b.rx + pad, b.ry + pad), b.rx, b.ry);
            });
            sprites.shapes.push_back({&picture, b.centre - QPointF(b.rx + pad, b.ry + pad), kFogAlpha});
        }
        return sprites;
    }
    if (state == WindowState::connected) {
        // The cloud in its own white and alpha, over the sun at its pulse.
        const auto [shape, at] = cloudAt(glass, t, ratio);
        // Maps the pulse from 0.7..1 to 0..1: at t = 0 it is 0.85, halfway between the two still
        // pictures.
        const double pulse = (sunPulse(t) - kSunPulses[0]) / (kSunPulses[1] - kSunPulses[0]);
        return SceneSprites{Qt::white, {{shape, at, 1}}, pulse};
    }
    if (!rains(state)) return std::nullopt;
    // Each drop has its own slot by index, so `drops` must not hold more than kDropCount entries.
    thread_local std::array<KeptPicture, kDropCount> pictures;
    // Measured against the peak of 0.8, so a flash of 0.4 gives 0.5.
    const double flash = state == WindowState::error ? lightningAlpha(t) / lightningAlpha(kBrightestFlash) : 0;
    SceneSprites sprites{kRain, {}, flash};
    for (size_t i = 0; i < drops.size(); ++i) {
        const RainDrop drop = rainDrop(glass, state, t, drops[i]);
        const QPointF from = drop.bounds.topLeft() - QPointF(pad, pad);
        // Only the length changes a drop's picture: a drop of length 10 needs 0.6 + 1.4 + 2 = 4 by
        // 10 + 1.4 + 2 = 13.4 units at any place and time.
        const QImage& picture = pictures[i].get(drops[i].length, drop.bounds.size() + QSizeF(2 * pad, 2 * pad), ratio,
                                                [&](QPainter& g) {
                                                    g.setPen(drop.pen);
                                                    // Relative to `from` the streak always starts at
                                                    // (1.7, 1.7), the cap plus the pad, so the kept
                                                    // picture holds for every t.
                                                    g.drawLine(drop.line.translated(-from));
                                                });
        sprites.shapes.push_back({&picture, from, drop.alpha});
    }
    return sprites;
}

void paintStillUnderSprites(QPainter& painter, QSizeF size, WindowState state, int which) {
    const QRectF glass = WindowSceneGeometry(size).glass;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (state == WindowState::connected) {
        // `which` is an index here, so it must be 0 or 1.
        paintSunAt(painter, glass, kSunPulses[which]);
    } else if (which == 1) {
        // The reflection is painted again after the flash, so that it lies over the white as in
        // the full frame. For picture 0 nothing is added to the kept layers.
        paintSky(painter, glass, state, kBrightestFlash);
        paintReflection(painter, glass);
    }
    painter.restore();
}

std::vector<std::pair<SceneLayer, SceneLayer>> movingLayersOf(WindowState state) {
    // Only the storm's flash reaches under the reflection, at its peaks.
    if (state == WindowState::error) return {movingLayers(state, 0), movingLayers(state, 0.25 / 7)};
    return {movingLayers(state, 0)};
}

}  // namespace quillon
