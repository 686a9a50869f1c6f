/*
 * Blurs in two passes, rows into a temporary image and then columns back into the original. For a
 * radius r this reads 2 * (2r + 1) samples per pixel rather than (2r + 1) squared.
 */
#include "features/common/widget/image_blur.hpp"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillon {

void blurImage(QImage& image, double sigma) {
    // A sigma of zero would divide by zero in the kernel.
    if (sigma <= 0 || image.isNull()) return;
    // The casts to QRgb need 32-bit pixels, and premultiplied colours keep transparent pixels from
    // bleeding their colour into the average.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Sigma 2 gives radius 5 and 11 weights.
    const int radius = std::max(1, static_cast<int>(std::ceil(2.5 * sigma)));
    std::vector<double> kernel(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    // The weights are made to sum to 1, so an even area keeps its brightness although the curve's
    // tails are cut off.
    for (auto& k : kernel) k /= sum;

    const int w = image.width();
    const int h = image.height();
    QImage tmp(image.size(), image.format());
    const auto pass = [&](const QImage& src, QImage& dst, bool horizontal) {
        for (int y = 0; y < h; ++y) {
            auto* out = reinterpret_cast<QRgb*>(dst.scanLine(y));
            for (int x = 0; x < w; ++x) {
                double a = 0, r = 0, g = 0, b = 0;
                for (int i = -radius; i <= radius; ++i) {
                    const int sx = horizontal ? std::clamp(x + i, 0, w - 1) : x;
                    const int sy = horizontal ? y : std::clamp(y + i, 0, h - 1);
                    const QRgb p = reinterpret_cast<const QRgb*>(src.constScanLine(sy))[sx];
                    const double k = kernel[i + radius];
                    a += qAlpha(p) * k;
                    r += qRed(p) * k;
                    g += qGreen(p) * k;
                    b += qBlue(p) * k;
                }
                out[x] = qRgba(qRound(r), qRound(g), qRound(b), qRound(a));
            }
        }
    };
    // Source and target must differ: a pass in place would read neighbours it had already blurred.
    pass(image, tmp, true);
    pass(tmp, image, false);
}

}  // namespace quillon
