#include "features/home/widget/world_map_backdrop.hpp"

#include "core/utils/loop_relay.hpp"

#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace quillon {

WorldMapBackdrop::WorldMapBackdrop(Render render, QObject* parent)
    : QObject(parent), m_render(std::move(render)) {}

QPixmap WorldMapBackdrop::picture(QSize logical, qreal ratio, const Tint& tint) {
    const Key key{(QSizeF(logical) * ratio).toSize(), ratio, tint};
    if (key.pixels.isEmpty()) return m_picture;
    m_wanted = key;
    // One making at a time: the latest wish goes next.
    if (key != m_made && !m_making) make(key);
    return m_picture;
}

void WorldMapBackdrop::make(const Key& key) {
    m_making = key;
    QThreadPool::globalInstance()->start(
        [render = m_render, key, relay = LoopRelay::current(), self = QPointer(this)] {
            QImage image = render(key.pixels, key.tint);
            // `self` is only read back on the UI thread.
            relay->post([self, key, image = std::move(image)] {
                if (self) self->landed(key, image);
            });
        });
}

void WorldMapBackdrop::landed(const Key& key, const QImage& image) {
    m_making.reset();
    // A picture of an earlier wish still stands in better than an older one,
    // unless the page came back to the one shown.
    if (!image.isNull() && m_made != m_wanted) {
        m_picture = QPixmap::fromImage(image);
        m_picture.setDevicePixelRatio(key.ratio);
        m_made = key;
    }
    if (m_wanted && m_wanted != m_made) make(*m_wanted);
    Q_EMIT pictureMade();
}

QImage WorldMapBackdrop::renderWorldMap(QSize pixels, const Tint& tint) {
    // Premultiplied before it is scaled: the clear pixels keep colours of
    // their own, which smoothing would otherwise spread into halos.
    QImage image = QImage(QStringLiteral(":/assets/images/world_map.png"))
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                       .scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    // By hand: QPainter's SourceIn and SourceAtop with a translucent colour
    // leave colours above their alpha here.
    const QRgb colour = qPremultiply(tint.colour.rgba());
    const int ta = qAlpha(colour);
    const bool atop = tint.mode == QPainter::CompositionMode_SourceAtop;
    const auto faded = static_cast<int>(std::lround(std::clamp(tint.opacity, 0.0, 1.0) * 256));
    const auto fade = [faded](int v) { return (v * faded + 128) >> 8; };
    const auto mixed = [&](int t, int d, int da) {
        const int v = (t * da + (atop ? d * (255 - ta) : 0)) / 255;
        return std::min(v, atop ? da : ta * da / 255);
    };
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb d = line[x];
            const int da = qAlpha(d);
            if (da == 0) continue;
            line[x] = qRgba(fade(mixed(qRed(colour), qRed(d), da)), fade(mixed(qGreen(colour), qGreen(d), da)),
                            fade(mixed(qBlue(colour), qBlue(d), da)), fade(atop ? da : ta * da / 255));
        }
    }
    return image;
}

}  // namespace quillon
