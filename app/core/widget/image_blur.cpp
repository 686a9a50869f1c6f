#include "core/widget/image_blur.hpp"

#include <QImage>
#include <QPainter>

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

// A pixel's four channels 16 bits apart, so that one addition sums all
// four: a box of up to 257 pixels keeps each sum within its 16 bits.
constexpr int kWidestBox = 257;

std::uint64_t spread(std::uint32_t p) {
    std::uint64_t v = p;
    v = (v | (v << 16)) & 0x0000ffff0000ffffULL;
    return (v | (v << 8)) & 0x00ff00ff00ff00ffULL;
}

// The four sums divided by the box's width, rounded, and packed back into a
// pixel; a multiplication by the reciprocal is exact for these sums and
// cheaper than a division.
struct BoxAverage {
    explicit BoxAverage(int width)
        : half(static_cast<std::uint64_t>(width / 2)),
          reciprocal(((std::uint64_t{1} << 32) + static_cast<std::uint64_t>(width) - 1) /
                     static_cast<std::uint64_t>(width)) {}
    std::uint32_t operator()(std::uint64_t sums) const {
        std::uint32_t pixel = 0;
        for (int c = 0; c < 4; ++c)
            pixel |= static_cast<std::uint32_t>(((((sums >> (16 * c)) & 0xffff) + half) * reciprocal) >> 32) << (8 * c);
        return pixel;
    }
    std::uint64_t half, reciprocal;
};

// One box blur of the `count` pixels of `src` into `dst`; the ends repeat
// their last pixel. Running sums keep the cost independent of the radius.
void boxLine(const std::uint32_t* src, std::uint32_t* dst, int count, int radius) {
    const BoxAverage average(2 * radius + 1);
    const auto at = [&](int i) { return spread(src[std::clamp(i, 0, count - 1)]); };
    std::uint64_t sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += at(i);
    for (int i = 0; i < count; ++i) {
        dst[i] = average(sum);
        sum += at(i + radius + 1);
        sum -= at(i - radius);
    }
}

// One box blur down the columns of `src` into `dst` (rows `stride` pixels
// apart), the ends repeating their last row. It runs a row at a time with a
// running sum per column, so that it reads along the rows: a walk down each
// column in turn missed the cache at every pixel.
void boxColumns(const std::uint32_t* src, std::uint32_t* dst, int w, int h, int stride, int radius) {
    const BoxAverage average(2 * radius + 1);
    const auto row = [&](int y) { return src + static_cast<std::ptrdiff_t>(std::clamp(y, 0, h - 1)) * stride; };
    std::vector<std::uint64_t> sum(static_cast<size_t>(w));
    for (int i = -radius; i <= radius; ++i) {
        const std::uint32_t* in = row(i);
        for (int x = 0; x < w; ++x) sum[static_cast<size_t>(x)] += spread(in[x]);
    }
    for (int y = 0; y < h; ++y) {
        std::uint32_t* out = dst + static_cast<std::ptrdiff_t>(y) * stride;
        const std::uint32_t* in = row(y + radius + 1);
        const std::uint32_t* leaving = row(y - radius);
        for (int x = 0; x < w; ++x) {
            std::uint64_t& s = sum[static_cast<size_t>(x)];
            out[x] = average(s);
            s += spread(in[x]);
            s -= spread(leaving[x]);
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

void blendImages(const QImage& from, const QImage& to, double t, QImage& target) {
    const auto share = static_cast<std::uint32_t>(std::lround(std::clamp(t, 0.0, 1.0) * 256));
    if (target.size() != from.size() || target.format() != QImage::Format_ARGB32_Premultiplied)
        target = QImage(from.size(), QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(from.devicePixelRatio());
    for (int y = 0; y < from.height(); ++y) {
        const auto* a = reinterpret_cast<const std::uint32_t*>(from.constScanLine(y));
        const auto* b = reinterpret_cast<const std::uint32_t*>(to.constScanLine(y));
        auto* out = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
        for (int x = 0; x < from.width(); ++x) out[x] = mix(a[x], b[x], share);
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
    std::vector<std::uint32_t> line(static_cast<size_t>(w));
    std::vector<std::uint32_t> rows(static_cast<size_t>(h) * static_cast<size_t>(stride));
    for (const int boxRadius : boxRadii(sigma)) {
        const int radius = std::min(boxRadius, (kWidestBox - 1) / 2);
        if (radius < 1) continue;
        for (int y = 0; y < h; ++y) {
            std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
            std::copy(row, row + w, line.begin());
            boxLine(line.data(), row, w, radius);
        }
        std::copy(pixels, pixels + static_cast<std::ptrdiff_t>(h) * stride, rows.begin());
        boxColumns(rows.data(), pixels, w, h, stride, radius);
    }
}

}  // namespace quillon
