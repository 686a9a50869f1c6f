/*
 * Draws the SVG's shape, then replaces its colours with one, keeping its alpha.
 */
#include "features/common/widget/tinted_icon.hpp"

#include <QPainter>
#include <QSvgRenderer>

namespace quillon {

QPixmap tintedIcon(const QString& path, const QColor& color, int side, qreal ratio) {
    QSvgRenderer svg(path);
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(pixmap.rect(), color);
    }
    // Set only after painting, which so works in device pixels: side 24 at ratio 2 fills 48 by 48.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

}  // namespace quillon
