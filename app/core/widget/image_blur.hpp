#pragma once

class QImage;

namespace quillon {

// Blurs a premultiplied ARGB image in place with close to a Gaussian of
// `sigma` device pixels (three box blurs, so the cost does not grow with
// sigma: the window's shadow at ratio 2 is a sigma of 28); edges repeat
// their last pixel.
void blurImage(QImage& image, double sigma);

}  // namespace quillon
