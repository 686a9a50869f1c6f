/*
 * Repeats a drawing callback for each rectangle of a region.
 */
#include "core/widget/region_paint.hpp"

#include <QPainter>
#include <QRegion>

namespace quillon {

void paintRectByRect(QPainter& painter, const QRegion& region, const std::function<void()>& draw) {
    // An empty region still draws once, under the painter's existing clip.
    if (region.rectCount() <= 1) {
        draw();
        return;
    }
    for (const QRect& rect : region) {
        painter.save();
        painter.setClipRect(rect);
        draw();
        painter.restore();
    }
}

}  // namespace quillon
