#pragma once

#include <functional>

class QPainter;
class QRegion;

namespace quillon {

// Runs `draw` once for each rectangle of `region` (a paint event's), the
// painter clipped to that rectangle alone. Under a clip of many rectangles
// Qt lays even a plain copy of a picture span by span and hands that many
// spans to its thread pool; under a clip of one it copies on the calling
// thread.
void paintRectByRect(QPainter& painter, const QRegion& region, const std::function<void()>& draw);

}  // namespace quillon
