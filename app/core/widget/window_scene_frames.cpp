#include "core/widget/window_scene_frames.hpp"

#include "core/widget/image_blur.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>

namespace quillon {

namespace {

SceneLayer below(SceneLayer layer) { return static_cast<SceneLayer>(static_cast<int>(layer) - 1); }
SceneLayer above(SceneLayer layer) { return static_cast<SceneLayer>(static_cast<int>(layer) + 1); }

QImage blank(QSize size, qreal ratio) {
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

void WindowSceneFrames::clipToCorners(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(m_size)), kCornerRadius, kCornerRadius);
    painter.setClipPath(clip);
}

void WindowSceneFrames::cutCorners(QPainter& painter) const {
    // Corner by corner, each path no larger than its corner: a clip or a
    // path that spans the frame is drawn in a span a row, and at a device
    // pixel ratio above 1 Qt hands so many spans to its thread pool.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const double r = kCornerRadius, d = 2 * r;
    const double w = m_size.width(), h = m_size.height();
    // Each corner's square point, and the arc of the rounded frame in it.
    const struct {
        QPointF point;
        QRectF circle;
        double start;
    } corners[] = {
        {{0, 0}, {0, 0, d, d}, 90},
        {{w, 0}, {w - d, 0, d, d}, 0},
        {{w, h}, {w - d, h - d, d, d}, 270},
        {{0, h}, {0, h - d, d, d}, 180},
    };
    for (const auto& c : corners) {
        QPainterPath outside(c.point);
        outside.arcTo(c.circle, c.start, 90);
        outside.closeSubpath();
        painter.drawPath(outside);
    }
    painter.restore();
}

const QImage& WindowSceneFrames::kept(SceneLayer first, SceneLayer last, const Drops& drops) {
    auto& image = m_kept[{first, last}];
    if (image.isNull()) {
        image = blank(m_size, m_ratio);
        QPainter p(&image);
        // Those under the moving ones are cut with them, once.
        if (last == SceneLayer::sill) clipToCorners(p);
        // These layers do not move: any t draws them alike.
        paintWindowSceneLayers(p, QSizeF(m_size), *m_state, 0, drops, first, last);
    }
    return image;
}

const QImage& WindowSceneFrames::render(QSize size, qreal ratio, WindowState state, double t,
                                        const Drops& drops, SceneLook look) {
    if (size != m_size || ratio != m_ratio || state != m_state) {
        m_kept.clear();
        m_stillInLook[0] = QImage();
        m_blurredShapes.clear();
        m_laidShapes.clear();
        m_size = size;
        m_ratio = ratio;
        m_state = state;
        // All of the state's kept layers at its first frame, which Qt draws
        // partly on its thread pool: the frames after it draw without.
        for (const auto& [first, last] : movingLayersOf(state)) {
            if (first > SceneLayer::wall) kept(SceneLayer::wall, below(first), drops);
            if (last < SceneLayer::sill) kept(above(last), SceneLayer::sill, drops);
        }
    }
    // A look that holds is made of parts blurred once; a look that changes
    // at every frame blurs each frame whole.
    const bool held = !look.plain() && m_lastLook == look;
    if (m_lastLook != look) {
        m_stillInLook[0] = QImage();
        m_blurredShapes.clear();
        m_laidShapes.clear();
        m_lastLook = look;
    }
    if (held)
        if (const auto sprites = movingSprites(QSizeF(size), ratio, state, t, drops))
            return renderInLook(state, drops, *sprites, look);
    if (m_frame.size() != (QSizeF(size) * ratio).toSize() || m_frame.devicePixelRatio() != ratio)
        m_frame = blank(size, ratio);
    const auto [first, last] = movingLayers(state, t);
    // The kept layers under the moving ones are copied, not drawn: a copy
    // through the painter at a ratio above 1 runs on Qt's thread pool.
    if (first > SceneLayer::wall) {
        const QImage& under = kept(SceneLayer::wall, below(first), drops);
        std::memcpy(m_frame.bits(), under.constBits(), static_cast<size_t>(under.sizeInBytes()));
    } else {
        m_frame.fill(Qt::transparent);
    }
    QPainter p(&m_frame);
    paintWindowSceneLayers(p, QSizeF(size), state, t, drops, first, last);
    cutCorners(p);
    if (last < SceneLayer::sill) p.drawImage(QPointF(0, 0), kept(above(last), SceneLayer::sill, drops));
    p.end();
    if (look.plain()) return m_frame;
    // Blurred, then scaled, by hand: Qt hands a smooth transform of an
    // image this large to its thread pool.
    if (look.blur > 0) {
        m_blurred = m_frame.copy();
        blurImage(m_blurred, look.blur * ratio);
    }
    const QImage& source = look.blur > 0 ? m_blurred : m_frame;
    if (look.scale == 1) return source;
    inLook(source, m_looked, {look.scale, 0});
    return m_looked;
}

void WindowSceneFrames::inLook(const QImage& source, QImage& target, SceneLook look) const {
    QImage blurred;
    if (look.blur > 0) {
        blurred = source.copy();
        blurImage(blurred, look.blur * m_ratio);
    }
    const QImage& from = look.blur > 0 ? blurred : source;
    if (look.scale == 1) {
        target = from;
        return;
    }
    if (target.size() != from.size()) target = QImage(from.size(), QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(m_ratio);
    // About the middle: a pixel's centre p shows the source's c + (p - c) / scale.
    const QPointF centre(from.width() / 2.0, from.height() / 2.0);
    resample(from, target, centre - centre / look.scale, 1 / look.scale);
}

void WindowSceneFrames::makeStillInLook(SceneLayer first, SceneLayer last, const Drops& drops,
                                        const QColor& colour, SceneLook look) {
    const WindowState state = *m_state;
    const bool two = state == WindowState::error || state == WindowState::connected;
    for (int which = 0; which < (two ? 2 : 1); ++which) {
        // The storm's flash lies under the reflection.
        const bool flash = state == WindowState::error && which == 1;
        QImage under = kept(SceneLayer::wall, flash ? SceneLayer::glass : below(first), drops).copy();
        {
            QPainter p(&under);
            paintStillUnderSprites(p, QSizeF(m_size), state, which);
        }
        makeStillInLook(last, drops, colour, look, under, which);
    }
    if (state != WindowState::connected) return;
    // The glow's pulse changes the look only where its two ends differ.
    m_pulseInLook = QRect();
    for (int y = 0; y < m_stillInLook[0].height(); ++y) {
        const auto* a = reinterpret_cast<const std::uint32_t*>(m_stillInLook[0].constScanLine(y));
        const auto* b = reinterpret_cast<const std::uint32_t*>(m_stillInLook[1].constScanLine(y));
        for (int x = 0; x < m_stillInLook[0].width(); ++x)
            if (a[x] != b[x]) m_pulseInLook |= QRect(x, y, 1, 1);
    }
}

void WindowSceneFrames::makeStillInLook(SceneLayer last, const Drops& drops, const QColor& colour, SceneLook look,
                                        const QImage& under, int flash) {
    // The frame without its moving layers: under ones cut, over ones laid.
    QImage still = under.copy();
    {
        QPainter p(&still);
        cutCorners(p);
        if (last < SceneLayer::sill) p.drawImage(QPointF(0, 0), kept(above(last), SceneLayer::sill, drops));
    }
    // What a shape of full alpha adds to each channel, and what it takes
    // away: its colour over what lies under the over layers, where they leave
    // it seen. Channels alone, not premultiplied pictures.
    QImage gain(still.size(), QImage::Format_ARGB32_Premultiplied);
    QImage loss(still.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb shape = colour.rgb();
    const QImage* over = last < SceneLayer::sill ? &kept(above(last), SceneLayer::sill, drops) : nullptr;
    for (int y = 0; y < gain.height(); ++y) {
        const auto* u = reinterpret_cast<const std::uint32_t*>(under.constScanLine(y));
        const auto* o = over ? reinterpret_cast<const std::uint32_t*>(over->constScanLine(y)) : nullptr;
        auto* g = reinterpret_cast<std::uint32_t*>(gain.scanLine(y));
        auto* l = reinterpret_cast<std::uint32_t*>(loss.scanLine(y));
        for (int x = 0; x < gain.width(); ++x) {
            const int seen = 255 - static_cast<int>(o ? o[x] >> 24 : 0);
            std::uint32_t up = 0, down = 0;
            for (int c = 0; c < 24; c += 8) {
                const int change = (static_cast<int>((shape >> c) & 0xff) - static_cast<int>((u[x] >> c) & 0xff)) * seen / 255;
                (change > 0 ? up : down) |= static_cast<std::uint32_t>(std::abs(change)) << c;
            }
            g[x] = up;
            l[x] = down;
        }
    }
    inLook(still, m_stillInLook[flash], look);
    inLook(gain, m_gainInLook[flash], look);
    inLook(loss, m_lossInLook[flash], look);
    if (*m_state != WindowState::connected) return;
    m_stillPlain[flash] = std::move(still);
    m_gainPlain[flash] = std::move(gain);
    m_lossPlain[flash] = std::move(loss);
}

namespace {

// Each pixel of `shown` in `out` gains or loses its share of a shape's
// colour: the alpha of `shape` there (its top left at `origin`) times
// `strength` of the still picture's gain and loss, mixed `lit` of 256 of the
// way from the first to the second.
void layShape(QImage& out, const QImage& shape, QPoint origin, QRect shown, std::uint32_t strength,
              const QImage (&gain)[2], const QImage (&loss)[2], int lit) {
    for (int y = shown.top(); y <= shown.bottom(); ++y) {
        const auto* a = reinterpret_cast<const std::uint32_t*>(shape.constScanLine(y - origin.y())) - origin.x();
        const auto* g = reinterpret_cast<const std::uint32_t*>(gain[0].constScanLine(y));
        const auto* l = reinterpret_cast<const std::uint32_t*>(loss[0].constScanLine(y));
        const auto* litG = lit > 0 ? reinterpret_cast<const std::uint32_t*>(gain[1].constScanLine(y)) : g;
        const auto* litL = lit > 0 ? reinterpret_cast<const std::uint32_t*>(loss[1].constScanLine(y)) : l;
        auto* pixels = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = shown.left(); x <= shown.right(); ++x) {
            const std::uint32_t k = ((a[x] >> 24) * strength) >> 8;
            if (k == 0) continue;
            std::uint32_t v = pixels[x] & 0xff000000;
            for (int c = 0; c < 24; c += 8) {
                const auto channel = [c](std::uint32_t p) { return static_cast<int>((p >> c) & 0xff); };
                const int change = (channel(g[x]) - channel(l[x])) * (256 - lit) +
                                   (channel(litG[x]) - channel(litL[x])) * lit;
                // Rounded to the nearest step, either way.
                constexpr int whole = 255 * 256;
                const int product = change * static_cast<int>(k);
                const int sum = channel(pixels[x]) + (product + (product < 0 ? -whole / 2 : whole / 2)) / whole;
                v |= static_cast<std::uint32_t>(std::clamp(sum, 0, static_cast<int>(pixels[x] >> 24))) << c;
            }
            pixels[x] = v;
        }
    }
}

// The pixels of `rect` of `image`, as an image of their own on its memory.
QImage partOf(QImage& image, QRect rect) {
    return QImage(image.scanLine(rect.top()) + 4 * rect.left(), rect.width(), rect.height(),
                  image.bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

const QImage& WindowSceneFrames::renderInLook(WindowState state, const Drops& drops,
                                              const SceneSprites& sprites, SceneLook look) {
    // The layers between which the shapes lie, as away from a flash.
    const auto [first, last] = movingLayers(state, 0);
    if (m_stillInLook[0].isNull()) makeStillInLook(first, last, drops, sprites.colour, look);
    if (state == WindowState::connected) return renderSunInLook(sprites, look);
    if (m_looked.size() != m_stillInLook[0].size()) m_looked = blank(m_size, m_ratio);
    m_looked.setDevicePixelRatio(m_ratio);
    // A frame is linear in the flash's strength: the still pictures, and
    // what the shapes add, mixed by it.
    const auto lit = static_cast<int>(std::lround(sprites.between * 256));
    if (lit > 0)
        blendImages(m_stillInLook[0], m_stillInLook[1], sprites.between, m_looked);
    else
        std::memcpy(m_looked.bits(), m_stillInLook[0].constBits(), static_cast<size_t>(m_stillInLook[0].sizeInBytes()));
    // Where the look puts a logical point, in device pixels.
    const QPointF centre(m_looked.width() / 2.0, m_looked.height() / 2.0);
    const auto placed = [&](QPointF p) { return centre + (p * m_ratio - centre) * look.scale; };
    // Room round each shape for its blur.
    const int room = static_cast<int>(std::ceil(3 * look.blur * m_ratio)) + 1;
    // The shapes end where the scaled picture does: the whole pixels whose
    // middles fall inside it.
    const auto firstInside = [](double edge) { return static_cast<int>(std::ceil(edge - 0.5)); };
    const QPointF from = placed(QPointF(0, 0)), to = placed(QPointF(m_size.width(), m_size.height()));
    const QRect picture(QPoint(firstInside(from.x()), firstInside(from.y())),
                        QPoint(firstInside(to.x()) - 1, firstInside(to.y()) - 1));
    for (const SceneSprite& shape : sprites.shapes) {
        QImage& blurred = m_blurredShapes[shape.picture->cacheKey()];
        if (blurred.isNull()) {
            blurred = QImage(shape.picture->size() + QSize(2 * room, 2 * room), QImage::Format_ARGB32_Premultiplied);
            blurred.fill(Qt::transparent);
            for (int y = 0; y < shape.picture->height(); ++y)
                std::memcpy(blurred.scanLine(y + room) + 4 * room, shape.picture->constScanLine(y),
                            static_cast<size_t>(4 * shape.picture->width()));
            blurImage(blurred, look.blur * m_ratio);
        }
        // The blurred shape's top left where the look puts it; laid from the
        // whole pixel at or before it, the rest of the way (to an eighth of a
        // pixel) resampled once per eighth.
        const QPointF at = placed(shape.at) - QPointF(room, room) * look.scale;
        const QPoint whole(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
        const QPoint eighths((QPointF(at - QPointF(whole)) * 8).toPoint());
        QImage& laid = m_laidShapes[{shape.picture->cacheKey(), eighths.x() * 16 + eighths.y()}];
        if (laid.isNull()) {
            laid = QImage((QSizeF(blurred.size()) * look.scale).toSize() + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
            resample(blurred, laid, -QPointF(eighths) / 8 / look.scale, 1 / look.scale);
        }
        // Blur and scale are linear, so this is the look of the frame but
        // where a shape's edge crosses an edge of the over layers.
        const QRect shown = QRect(whole, laid.size()).intersected(picture);
        layShape(m_looked, laid, whole, shown, static_cast<std::uint32_t>(std::lround(shape.alpha * 256)),
                 m_gainInLook, m_lossInLook, lit);
    }
    return m_looked;
}

const QImage& WindowSceneFrames::renderSunInLook(const SceneSprites& sprites, SceneLook look) {
    if (m_looked.size() != m_stillInLook[0].size()) m_looked = blank(m_size, m_ratio);
    m_looked.setDevicePixelRatio(m_ratio);
    std::memcpy(m_looked.bits(), m_stillInLook[0].constBits(), static_cast<size_t>(m_stillInLook[0].sizeInBytes()));
    // The glow pulses linearly: the two still pictures mixed where they
    // differ.
    if (!m_pulseInLook.isEmpty())
        blendImages(m_stillInLook[0], m_stillInLook[1], sprites.between, m_looked, m_pulseInLook);
    // The cloud's lower edge runs along the frame's bar, which a blurred
    // shape laid over the blurred picture gets wrong by a tenth: the frame
    // about the cloud is made as drawn and blurred whole instead.
    const SceneSprite& cloud = sprites.shapes.front();
    const QRect frame = m_stillPlain[0].rect();
    // Where a painter lays it: on the nearest whole device pixel.
    const QPoint origin = (cloud.at * m_ratio).toPoint();
    const QRect shape = QRect(origin, cloud.picture->size()).intersected(frame);
    if (shape.isEmpty()) return m_looked;
    const int reach = blurReach(look.blur * m_ratio);
    // Where the blurred frame differs from the still picture; what the
    // scaled look reads there, with room; and round that what its blur
    // reads.
    const QRect changed = shape.adjusted(-reach, -reach, reach, reach).intersected(frame);
    const QRect read = changed.adjusted(-4, -4, 4, 4).intersected(frame);
    const QRect made = read.adjusted(-reach, -reach, reach, reach).intersected(frame);
    const int lit = static_cast<int>(std::lround(sprites.between * 256));
    blendImages(m_stillPlain[0], m_stillPlain[1], sprites.between, m_aboutCloud, made);
    layShape(m_aboutCloud, *cloud.picture, origin, shape, static_cast<std::uint32_t>(std::lround(cloud.alpha * 256)),
             m_gainPlain, m_lossPlain, lit);
    QImage part = partOf(m_aboutCloud, made);
    blurImage(part, look.blur * m_ratio);
    // The look's pixels that read where the frame changed: a pixel's middle
    // p shows the frame's c + (p - c) / scale.
    const QPointF centre(frame.width() / 2.0, frame.height() / 2.0);
    const QPointF offset = centre - centre / look.scale;
    const auto lookAt = [&](double source, double from) { return (source - from) * look.scale - 0.5; };
    const QRect target = QRect(QPoint(static_cast<int>(std::floor(lookAt(changed.left() - 1, offset.x()))) - 1,
                                      static_cast<int>(std::floor(lookAt(changed.top() - 1, offset.y()))) - 1),
                               QPoint(static_cast<int>(std::ceil(lookAt(changed.right() + 2, offset.x()))) + 1,
                                      static_cast<int>(std::ceil(lookAt(changed.bottom() + 2, offset.y()))) + 1))
                             .intersected(m_looked.rect());
    QImage shown = partOf(m_looked, target);
    resample(part, shown, offset + QPointF(target.topLeft()) / look.scale - QPointF(made.topLeft()), 1 / look.scale);
    return m_looked;
}
}  // namespace quillon
