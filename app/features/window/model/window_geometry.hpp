#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace quillon {

// One display as the display-geometry component reports it: the area not
// covered by system bars, each part possibly unknown.
struct DisplayArea {
    std::optional<QPointF> visiblePosition;
    std::optional<QSizeF> visibleSize;
};

// The rules of where the window may be put.
class WindowGeometry {
public:
    static constexpr QSizeF minimumSize{368, 568};
    static constexpr QSizeF defaultSize{868, 668};
    // How far a window may reach past a display's visible area on each side.
    static constexpr double visibilityMargin = 10;

    // Whether a window of `size` at `position` lies on one of the displays
    // (bounds inclusive); displays with an unknown part are skipped, and a
    // comparison with a value that is no number fails.
    static bool liesOnDisplays(QPointF position, QSizeF size,
                               const std::vector<DisplayArea>& displays);

    // The top-left corner that centres a window of `size` in `area`.
    static QPointF centredIn(const QRectF& area, QSizeF size);
};

}  // namespace quillon
