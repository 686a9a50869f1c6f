/*
 * Renders SVG resources into pixmaps and keeps them in Qt's application-wide pixmap cache, so a
 * repeated request skips the rendering while its entry lasts. Both functions build a key from
 * their inputs, look it up, and otherwise draw on a transparent image, mark it with the pixel
 * ratio and store it.
 */
#include "core/widget/tinted_icon.hpp"

#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <cmath>

namespace quillon {

QPixmap tintedIcon(const QString& nameOrPath, const QColor& color, int size, qreal ratio) {
    const QString path = nameOrPath.startsWith(QLatin1Char(':'))
                             ? nameOrPath
                             : QStringLiteral(":/assets/images/icons/%1.svg").arg(nameOrPath);
    // The colour goes in with its alpha, so two strengths of one tint get separate entries.
    const QString key = QStringLiteral("icon:%1:%2:%3:%4")
                            .arg(path, color.name(QColor::HexArgb))
                            .arg(size)
                            .arg(ratio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return cached;
    // Rounded up: size 15 at ratio 1.25 is 18.75, so 19 pixels.
    const int pixels = static_cast<int>(std::ceil(size * ratio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer(path).render(&p);
        // SourceIn keeps the alpha already drawn and replaces the colour, so only the icon's shape
        // matters.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QPixmap logoPixmap(int height, qreal ratio) {
    const QString key = QStringLiteral("logo:%1:%2").arg(height).arg(ratio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return cached;
    QSvgRenderer svg(QStringLiteral(":/assets/images/logo.svg"));
    const QSizeF natural = svg.defaultSize();
    // A logo of 200 by 100 at height 40 becomes 80 wide; without a natural height the box is
    // square.
    const double width = natural.height() > 0 ? height * natural.width() / natural.height() : height;
    QImage image((QSizeF(width, height) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

}  // namespace quillon
