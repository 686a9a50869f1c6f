#pragma once

class QImage;

namespace quillon {

// Blurs a premultiplied ARGB image in place with a Gaussian of `sigma`
// device pixels; edges repeat their last pixel.
void blurImage(QImage& image, double sigma);

}  // namespace quillon
