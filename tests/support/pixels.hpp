#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quillon::test {

// Whether two colours differ by at most `tolerance` in each channel.
inline bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Whether some pixel of `image` in `area` (the whole image when empty) has
// `colour`, give or take `tolerance`: the solid core of a text or an icon.
inline bool hasColour(const QImage& image, const QColor& colour, QRect area = {}, int tolerance = 10) {
    area = area.isEmpty() ? image.rect() : area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(image.pixelColor(x, y), colour, tolerance)) return true;
    return false;
}

// The contrast ratio of two opaque colours, 1 to 21, as legibility rules
// measure it.
inline double contrastRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The smallest rectangle holding every pixel that is not `background`.
inline QRect inkBounds(const QImage& image, const QColor& background, int tolerance = 24) {
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!near(image.pixelColor(x, y), background, tolerance)) ink |= QRect(x, y, 1, 1);
    return ink;
}

// The contrast ratio of two colours, 1 (alike) to 21 (black on white).
inline double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// How many pixels of two pictures of one size differ by at least `ratio`
// in contrast: what a change of state shows to the eye.
inline int contrastingPixels(const QImage& before, const QImage& after, double ratio = 3.0) {
    int count = 0;
    const int w = std::min(before.width(), after.width()), h = std::min(before.height(), after.height());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (contrast(before.pixelColor(x, y), after.pixelColor(x, y)) >= ratio) ++count;
    return count;
}

// How far the text in `image` stays from the side a layout starts at: the
// right in right-to-left, the left otherwise. Its corner is the background.
inline int inkFromStart(const QImage& image, bool rightToLeft) {
    const QRect ink = inkBounds(image, image.pixelColor(0, 0));
    if (ink.isEmpty()) return image.width();
    return rightToLeft ? image.width() - 1 - ink.right() : ink.left();
}

// How much lower the text's ink begins at its right end than at its left:
// positive when a line ends at the right in a full stop or an ellipsis,
// that is, when a left-to-right text was drawn in its own direction.
inline int rightEndDrop(const QImage& image) {
    const QColor background = image.pixelColor(0, 0);
    const QRect ink = inkBounds(image, background);
    if (ink.isEmpty()) return 0;
    const auto topOf = [&](int x) {
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            if (!near(image.pixelColor(x, y), background, 24)) return y;
        return ink.bottom();
    };
    // The outermost two columns, as a stroke may start faintly.
    const int left = std::min(topOf(ink.left()), topOf(ink.left() + 1));
    const int right = std::min(topOf(ink.right()), topOf(ink.right() - 1));
    return right - left;
}

}  // namespace quillon::test
