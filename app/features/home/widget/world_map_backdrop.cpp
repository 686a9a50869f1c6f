#include "features/home/widget/world_map_backdrop.hpp"

#include "pelmarkcore/core_interface/loop_relay.hpp"

#include <QPointer>
#include <QThreadPool>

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
    QImage image = QImage(QStringLiteral(":/assets/images/world_map.png"))
                       .scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    QPainter painter(&image);
    painter.setCompositionMode(tint.mode);
    painter.fillRect(image.rect(), tint.colour);
    return image;
}

}  // namespace quillon
