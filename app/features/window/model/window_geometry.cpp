/*
 * Pure arithmetic on window rectangles in the displays' shared coordinates. A window must fit
 * within one display, so one spread over two fails.
 */
#include "features/window/model/window_geometry.hpp"

namespace quillon {

bool WindowGeometry::liesOnDisplays(QPointF position, QSizeF size,
                                    const std::vector<DisplayArea>& displays) {
    const double left = position.x();
    const double top = position.y();
    // On a display 1920 wide starting at 0, a window 868 wide passes at x 1062 (right edge 1930)
    // and fails at 1063.
    const double right = left + size.width();
    const double bottom = top + size.height();
    for (const auto& display : displays) {
        if (!display.visiblePosition || !display.visibleSize) continue;
        const double vx = display.visiblePosition->x();
        const double vy = display.visiblePosition->y();
        const double vw = display.visibleSize->width();
        const double vh = display.visibleSize->height();
        // Written so that a NaN anywhere makes the test fail.
        if (left >= vx - visibilityMargin && top >= vy - visibilityMargin &&
            right <= vx + vw + visibilityMargin && bottom <= vy + vh + visibilityMargin)
            return true;
    }
    return false;
}

// A window larger than the area starts before it: width 868 in 800 gives an offset of -34.
QPointF WindowGeometry::centredIn(const QRectF& area, QSizeF size) {
    return {area.x() + (area.width() - size.width()) / 2,
            area.y() + (area.height() - size.height()) / 2};
}

}  // namespace quillon
