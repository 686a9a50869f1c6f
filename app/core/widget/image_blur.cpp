#include "core/widget/image_blur.hpp"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// The passes run over a pixel's four channels as bytes, one channel at a
// time, in loops the compiler makes vector code of: a box of up to 255
// pixels keeps each channel's sum within 16 bits.
constexpr int kWidestBox = 255;
// Up to this radius a row's box is summed whole at each pixel, which runs as
// vector code; a wider one keeps a running sum.
constexpr int kSummedRadius = 8;

// A box's channel sum divided by its width, rounded: a multiplication by
// 2^24 / width taken up, exact for every such sum and cheaper than a
// division.
struct BoxAverage {
    explicit BoxAverage(int width)
        : half(static_cast<std::uint32_t>(width / 2)),
          reciprocal(((std::uint32_t{1} << 24) + static_cast<std::uint32_t>(width) - 1) /
                     static_cast<std::uint32_t>(width)) {}
    std::uint8_t operator()(std::uint32_t sum) const {
        return static_cast<std::uint8_t>(((sum + half) * reciprocal) >> 24);
    }
    std::uint32_t half, reciprocal;
};

// One box blur of a row of `w` pixels, `src` into `dst`, the ends repeating
// their last pixel; `padded` and `sums` hold 4 * (w + 2 * radius) each.
void boxRow(const std::uint8_t* src, std::uint8_t* dst, int w, int radius, std::uint16_t* padded,
            std::uint16_t* sums) {
    const BoxAverage average(2 * radius + 1);
    const int n = 4 * w;
    for (int x = -radius; x < w + radius; ++x) {
        const std::uint8_t* from = src + 4 * std::clamp(x, 0, w - 1);
        std::uint16_t* to = padded + 4 * (x + radius);
        for (int c = 0; c < 4; ++c) to[c] = from[c];
    }
    if (radius <= kSummedRadius) {
        std::copy(padded, padded + n, sums);
        for (int j = 1; j <= 2 * radius; ++j) {
            const std::uint16_t* shifted = padded + 4 * j;
            for (int i = 0; i < n; ++i) sums[i] = static_cast<std::uint16_t>(sums[i] + shifted[i]);
        }
        for (int i = 0; i < n; ++i) dst[i] = average(sums[i]);
        return;
    }
    std::uint32_t sum[4] = {};
    for (int j = 0; j <= 2 * radius; ++j)
        for (int c = 0; c < 4; ++c) sum[c] += padded[4 * j + c];
    for (int x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c) {
            dst[4 * x + c] = average(sum[c]);
            if (x + 1 < w) sum[c] += static_cast<std::uint32_t>(padded[4 * (x + 2 * radius + 1) + c]) - padded[4 * x + c];
        }
}

// One box blur down the columns of `src` (rows `w` pixels apart) into `dst`
// (rows `stride` bytes apart), the ends repeating their last row. It runs a
// row at a time with a running sum per channel, so that it reads along the
// rows: a walk down each column in turn missed the cache at every pixel.
void boxColumns(const std::uint8_t* src, std::uint8_t* dst, int w, int h, std::ptrdiff_t stride, int radius,
                std::uint16_t* sums) {
    const BoxAverage average(2 * radius + 1);
    const int n = 4 * w;
    const auto row = [&](int y) { return src + static_cast<std::ptrdiff_t>(std::clamp(y, 0, h - 1)) * n; };
    std::fill(sums, sums + n, std::uint16_t{0});
    for (int j = -radius; j <= radius; ++j) {
        const std::uint8_t* in = row(j);
        for (int i = 0; i < n; ++i) sums[i] = static_cast<std::uint16_t>(sums[i] + in[i]);
    }
    for (int y = 0; y < h; ++y) {
        std::uint8_t* out = dst + y * stride;
        const std::uint8_t* in = row(y + radius + 1);
        const std::uint8_t* leaving = row(y - radius);
        for (int i = 0; i < n; ++i) {
            out[i] = average(sums[i]);
            sums[i] = static_cast<std::uint16_t>(sums[i] + in[i] - leaving[i]);
        }
    }
}

// Where a row or column of the target takes its colour from: the two
// nearest source pixels and the weight of the second, out of 256; `a` is -1
// outside the source.
struct Tap {
    int a, b;
    std::uint32_t weight;
};

std::vector<Tap> taps(int count, int sourceCount, double offset, double step) {
    std::vector<Tap> taps(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double at = offset + (i + 0.5) * step;
        if (at < 0 || at >= sourceCount) {
            taps[static_cast<size_t>(i)] = {-1, -1, 0};
            continue;
        }
        // Between the middles of two source pixels.
        const double from = at - 0.5;
        const int a = static_cast<int>(std::floor(from));
        taps[static_cast<size_t>(i)] = {std::clamp(a, 0, sourceCount - 1), std::clamp(a + 1, 0, sourceCount - 1),
                                        static_cast<std::uint32_t>(std::lround((from - a) * 256))};
    }
    return taps;
}

// Two premultiplied pixels mixed, `t` of 256 the second's: two channels at a
// time, each product within its 16 bits.
std::uint32_t mix(std::uint32_t p, std::uint32_t q, std::uint32_t t) {
    const std::uint32_t s = 256 - t;
    const std::uint32_t rb = (((p & 0xff00ff) * s + (q & 0xff00ff) * t) >> 8) & 0xff00ff;
    const std::uint32_t ag = (((p >> 8) & 0xff00ff) * s + ((q >> 8) & 0xff00ff) * t) & 0xff00ff00;
    return rb | ag;
}

// Every channel of a premultiplied pixel times `f` / 256.
std::uint32_t scaled(std::uint32_t p, std::uint32_t f) {
    const std::uint32_t rb = (((p & 0xff00ff) * f + 0x800080) >> 8) & 0xff00ff;
    const std::uint32_t ag = (((p >> 8) & 0xff00ff) * f + 0x800080) & 0xff00ff00;
    return rb | ag;
}

// `target` of `source`'s size, format and ratio, its pixels from `pixel`.
template <class Pixel>
void mapPixels(const QImage& source, QImage& target, Pixel pixel) {
    if (target.size() != source.size() || target.format() != QImage::Format_ARGB32_Premultiplied)
        target = QImage(source.size(), QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(source.devicePixelRatio());
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(source.constScanLine(y));
        auto* out = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
        for (int x = 0; x < source.width(); ++x) out[x] = pixel(in[x]);
    }
}

}  // namespace

void fadeImage(const QImage& source, QImage& target, double opacity) {
    const auto f = static_cast<std::uint32_t>(std::lround(std::clamp(opacity, 0.0, 1.0) * 256));
    mapPixels(source, target, [f](std::uint32_t p) { return scaled(p, f); });
}

void blendImages(const QImage& from, const QImage& to, double t, QImage& target, QRect within) {
    const auto share = static_cast<std::uint32_t>(std::lround(std::clamp(t, 0.0, 1.0) * 256));
    if (target.size() != from.size() || target.format() != QImage::Format_ARGB32_Premultiplied)
        target = QImage(from.size(), QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(from.devicePixelRatio());
    const QRect all = within.isNull() ? from.rect() : within.intersected(from.rect());
    for (int y = all.top(); y <= all.bottom(); ++y) {
        const auto* a = reinterpret_cast<const std::uint32_t*>(from.constScanLine(y));
        const auto* b = reinterpret_cast<const std::uint32_t*>(to.constScanLine(y));
        auto* out = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
        for (int x = all.left(); x <= all.right(); ++x) out[x] = mix(a[x], b[x], share);
    }
}

void tintMask(const QImage& mask, QImage& target, const QColor& colour) {
    const std::uint32_t tint = qPremultiply(colour.rgba());
    // An alpha of 255 leaves the colour whole.
    mapPixels(mask, target, [tint](std::uint32_t p) { return scaled(tint, (p >> 24) + ((p >> 31) & 1)); });
}

void resample(const QImage& source, QImage& target, QPointF offset, double step) {
    const auto xs = taps(target.width(), source.width(), offset.x(), step);
    const auto ys = taps(target.height(), source.height(), offset.y(), step);
    for (int y = 0; y < target.height(); ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
        const Tap& row = ys[static_cast<size_t>(y)];
        if (row.a < 0) {
            std::fill(out, out + target.width(), 0u);
            continue;
        }
        const auto* upper = reinterpret_cast<const std::uint32_t*>(source.constScanLine(row.a));
        const auto* lower = reinterpret_cast<const std::uint32_t*>(source.constScanLine(row.b));
        for (const Tap& column : xs) {
            *out++ = column.a < 0 ? 0u
                                  : mix(mix(upper[column.a], upper[column.b], column.weight),
                                        mix(lower[column.a], lower[column.b], column.weight), row.weight);
        }
    }
}

QImage softMask(QSize size, qreal ratio, double sigma, const std::function<void(QPainter&)>& shape) {
    const double coarse = std::max(1.0, sigma / 7);
    QImage mask((QSizeF(size) / coarse).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.scale(1 / coarse, 1 / coarse);
        shape(p);
    }
    blurImage(mask, sigma / coarse);
    QImage spread((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    resample(mask, spread, QPointF(0, 0), 1 / (coarse * ratio));
    spread.setDevicePixelRatio(ratio);
    return spread;
}

int blurReach(double sigma) {
    if (sigma <= 0) return 0;
    int reach = 0;
    for (const int radius : boxRadii(sigma)) reach += std::min(radius, (kWidestBox - 1) / 2);
    return reach;
}

void blurImage(QImage& image, double sigma) {
    if (sigma <= 0 || image.isNull()) return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    const std::ptrdiff_t stride = image.bytesPerLine();
    std::uint8_t* pixels = image.bits();
    // A premultiplied pixel stays one after averaging: no channel outgrows
    // the alpha. The rows blurred along go straight into the copy the
    // columns are blurred from, which for a part of a wider image holds
    // only its own width.
    const auto n = static_cast<size_t>(4 * w);
    const size_t widest = 4 * static_cast<size_t>(w + kWidestBox);
    std::unique_ptr<std::uint8_t[]> rows(new std::uint8_t[static_cast<size_t>(h) * n]);
    std::unique_ptr<std::uint16_t[]> padded(new std::uint16_t[widest]);
    std::unique_ptr<std::uint16_t[]> sums(new std::uint16_t[widest]);
    for (const int boxRadius : boxRadii(sigma)) {
        const int radius = std::min(boxRadius, (kWidestBox - 1) / 2);
        if (radius < 1) continue;
        for (int y = 0; y < h; ++y)
            boxRow(pixels + y * stride, rows.get() + static_cast<size_t>(y) * n, w, radius, padded.get(), sums.get());
        boxColumns(rows.get(), pixels, w, h, stride, radius, sums.get());
    }
}

}  // namespace quillon
