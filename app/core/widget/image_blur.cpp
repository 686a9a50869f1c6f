#include "core/widget/image_blur.hpp"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillon {

namespace {

// The half widths of three box blurs whose sequence is close to a Gaussian
// of `sigma` (three boxes differ from it by a few per cent at most).
std::array<int, 3> boxRadii(double sigma) {
    constexpr int n = 3;
    int lower = static_cast<int>(std::floor(std::sqrt(12 * sigma * sigma / n + 1)));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double idealLower =
        (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4.0 * lower - 4);
    const int lowerCount = static_cast<int>(std::lround(idealLower));
    std::array<int, 3> radii{};
    for (int i = 0; i < n; ++i) radii[i] = ((i < lowerCount ? lower : upper) - 1) / 2;
    return radii;
}

// One box blur of the `count` pixels of `src` into `dst`, whose pixels lie
// `step` apart; the ends repeat their last pixel. Running sums per channel
// keep the cost independent of the radius.
void boxLine(const std::uint32_t* src, std::uint32_t* dst, int count, int step, int radius) {
    const int width = 2 * radius + 1;
    const auto at = [&](int i) { return src[std::clamp(i, 0, count - 1)]; };
    std::array<int, 4> sum{};
    for (int i = -radius; i <= radius; ++i) {
        const std::uint32_t p = at(i);
        for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xff;
    }
    for (int i = 0; i < count; ++i) {
        std::uint32_t out = 0;
        for (int c = 0; c < 4; ++c)
            out |= static_cast<std::uint32_t>((sum[c] + width / 2) / width) << (8 * c);
        dst[static_cast<std::ptrdiff_t>(i) * step] = out;
        const std::uint32_t in = at(i + radius + 1), leaving = at(i - radius);
        for (int c = 0; c < 4; ++c)
            sum[c] += static_cast<int>((in >> (8 * c)) & 0xff) - static_cast<int>((leaving >> (8 * c)) & 0xff);
    }
}

}  // namespace

void blurImage(QImage& image, double sigma) {
    if (sigma <= 0 || image.isNull()) return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    const int stride = static_cast<int>(image.bytesPerLine() / 4);
    auto* pixels = reinterpret_cast<std::uint32_t*>(image.bits());
    // A premultiplied pixel stays one after averaging: no channel outgrows
    // the alpha.
    std::vector<std::uint32_t> line(static_cast<size_t>(std::max(w, h)));
    for (const int radius : boxRadii(sigma)) {
        if (radius < 1) continue;
        for (int y = 0; y < h; ++y) {
            std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
            std::copy(row, row + w, line.begin());
            boxLine(line.data(), row, w, 1, radius);
        }
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) line[static_cast<size_t>(y)] = pixels[static_cast<std::ptrdiff_t>(y) * stride + x];
            boxLine(line.data(), pixels + x, h, stride, radius);
        }
    }
}

}  // namespace quillon
