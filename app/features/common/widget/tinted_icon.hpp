#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace quillon {

// An SVG icon drawn in one colour at `side` logical pixels, sharp at the
// given device pixel ratio.
QPixmap tintedIcon(const QString& path, const QColor& color, int side, qreal ratio);

}  // namespace quillon
