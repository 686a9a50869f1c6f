#pragma once

#include <QColor>

#include <algorithm>

namespace quillon {

// The colour at that alpha, held to 0..1 (QColor ignores one outside it).
inline QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

}  // namespace quillon
