#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace quillon {

// A one-colour SVG icon of the resources (":/assets/images/icons/<name>.svg",
// or a resource path starting with ':') drawn at `size` logical pixels for the given device pixel ratio, in
// `color`; cached per name, colour, size and ratio.
QPixmap tintedIcon(const QString& nameOrPath, const QColor& color, int size, qreal ratio);

// The logo, fitted whole into a box of the given height, width from its
// aspect ratio; cached per height and ratio.
QPixmap logoPixmap(int height, qreal ratio);

}  // namespace quillon
