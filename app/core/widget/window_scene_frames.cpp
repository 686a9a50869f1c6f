#include "core/widget/window_scene_frames.hpp"

#include "core/widget/image_blur.hpp"

#include <QPainter>
#include <QPainterPath>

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
    if (m_looked.size() != source.size()) m_looked = QImage(source.size(), QImage::Format_ARGB32_Premultiplied);
    m_looked.setDevicePixelRatio(ratio);
    // About the middle: a pixel's centre p shows the source's c + (p - c) / scale.
    const QPointF centre(source.width() / 2.0, source.height() / 2.0);
    resample(source, m_looked, centre - centre / look.scale, 1 / look.scale);
    return m_looked;
}

}  // namespace quillon
