/*
 * Renders a frame of the scene by repainting just the layers that move and laying kept images of
 * the still layers under and over them. The kept images hold for one size, ratio and state; render
 * drops them when one of these changes, then builds the missing ones through kept as it needs
 * them.
 */
#include "features/home/widget/window_scene_frames.hpp"

#include <QPainter>
#include <QPainterPath>

namespace quillon {

namespace {

// Both steps rely on SceneLayer values being consecutive; callers check first that there is a
// layer on that side.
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

const QImage& WindowSceneFrames::kept(SceneLayer first, SceneLayer last, const Drops& drops) {
    // Keyed by the layer range alone, so render must have cleared the map and set m_size, m_ratio
    // and m_state before this is called.
    auto& image = m_kept[{first, last}];
    if (image.isNull()) {
        image = blank(m_size, m_ratio);
        QPainter p(&image);
        clipToCorners(p);
        // These layers do not move: any t draws them alike.
        paintWindowSceneLayers(p, QSizeF(m_size), *m_state, 0, drops, first, last);
    }
    return image;
}

const QImage& WindowSceneFrames::render(QSize size, qreal ratio, WindowState state, double t,
                                        const Drops& drops) {
    if (size != m_size || ratio != m_ratio || state != m_state) {
        m_kept.clear();
        m_size = size;
        m_ratio = ratio;
        m_state = state;
    }
    if (m_frame.size() != (QSizeF(size) * ratio).toSize() || m_frame.devicePixelRatio() != ratio)
        m_frame = blank(size, ratio);
    const auto [first, last] = movingLayers(state, t);
    QPainter p(&m_frame);
    // Source replaces the old pixels, transparent ones included, so the reused frame needs no
    // clearing.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (first > SceneLayer::wall)
        p.drawImage(QPointF(0, 0), kept(SceneLayer::wall, below(first), drops));
    else
        p.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), Qt::transparent);
    // From here on layers blend over what is laid. The clip is for the moving layers; the kept
    // images were clipped when made.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.save();
    clipToCorners(p);
    paintWindowSceneLayers(p, QSizeF(size), state, t, drops, first, last);
    p.restore();
    if (last < SceneLayer::sill) p.drawImage(QPointF(0, 0), kept(above(last), SceneLayer::sill, drops));
    return m_frame;
}

}  // namespace quillon
