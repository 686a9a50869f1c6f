#include "features/common/widget/window_scene_frames.hpp"

#include <QPainter>
#include <QPainterPath>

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
    // Corner by corner: a clip or a cut over the whole frame is drawn in a
    // span a row, and Qt hands so many spans to its thread pool.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const double r = kCornerRadius;
    const double right = m_size.width() - r, bottom = m_size.height() - r;
    for (const QPointF corner : {QPointF(0, 0), QPointF(right, 0), QPointF(0, bottom), QPointF(right, bottom)}) {
        const QRectF square(corner, QSizeF(r, r));
        // The square less the rounded frame: both in one odd-even path.
        QPainterPath outside;
        outside.setFillRule(Qt::OddEvenFill);
        outside.addRect(square);
        outside.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(m_size)), r, r);
        painter.setClipRect(square);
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
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (first > SceneLayer::wall)
        p.drawImage(QPointF(0, 0), kept(SceneLayer::wall, below(first), drops));
    else
        p.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paintWindowSceneLayers(p, QSizeF(size), state, t, drops, first, last);
    cutCorners(p);
    if (last < SceneLayer::sill) p.drawImage(QPointF(0, 0), kept(above(last), SceneLayer::sill, drops));
    return m_frame;
}

}  // namespace quillon
