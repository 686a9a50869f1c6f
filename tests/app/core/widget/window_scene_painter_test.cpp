// The window picture sampled at fixed points: the sky gradient of each state,
// the weather on it, and the lightning's flash.
#include "core/model/scene_drops.hpp"
#include "core/widget/image_blur.hpp"
#include "core/widget/window_scene_frames.hpp"
#include "core/widget/window_scene_painter.hpp"
#include "support/pool_threads.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quillon::test {
namespace {

const QSizeF kCanvas(220, 209);

QImage render(WindowState state, double t, const Drops& drops = makeDrops()) {
    QImage image(kCanvas.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintWindowScene(p, kCanvas, state, t, drops);
    return image;
}

QColor mix(const QColor& under, const QColor& over, double alpha) {
    const auto c = [alpha](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * alpha)); };
    return QColor(c(under.red(), over.red()), c(under.green(), over.green()),
                  c(under.blue(), over.blue()));
}

// The glass gradient's colour at fraction f of the glass height.
QColor skyAt(WindowState state, double f) {
    const auto g = GlassColors::of(state);
    return f <= 0.55 ? mix(g.top, g.middle, f / 0.55) : mix(g.middle, g.bottom, (f - 0.55) / 0.45);
}

::testing::AssertionResult near(const QImage& image, QPointF at, const QColor& expected,
                                int tolerance = 3) {
    const QColor got = image.pixelColor(at.toPoint());
    const int d = std::max({std::abs(got.red() - expected.red()),
                            std::abs(got.green() - expected.green()),
                            std::abs(got.blue() - expected.blue())});
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "at (" << at.x() << ", " << at.y() << ") got " << got.name().toStdString()
           << ", expected " << expected.name().toStdString();
}

const WindowSceneGeometry kGeometry(kCanvas);
const QRectF& glass() { return kGeometry.glass; }
// A point of the glass at fractions (a, b); the lower right quarter lies
// beyond the reflection, which ends at the glass's centre.
QPointF onGlass(double a, double b) {
    return {glass().left() + a * glass().width(), glass().top() + b * glass().height()};
}

// A column of the lower right glass that no rain drop comes near.
double dryColumn() {
    const auto drops = makeDrops();
    double best = 0.62, bestGap = 0;
    for (double a = 0.62; a < 0.95; a += 0.01) {
        double gap = 1e9;
        for (const auto& d : drops) gap = std::min(gap, std::abs(a - d.x) * glass().width());
        if (gap > bestGap) best = a, bestGap = gap;
    }
    return best;
}

TEST(WindowScenePainter, GlassSpansTheGivenRectangleOnTheUsedCanvas) {
    EXPECT_NEAR(glass().left(), 20.2, 1e-9);
    EXPECT_NEAR(glass().top(), 17.45, 1e-9);
    EXPECT_NEAR(glass().right(), 199.8, 1e-9);
    EXPECT_NEAR(glass().bottom(), 166.47, 1e-9);
}

TEST(WindowScenePainter, EachStateShowsItsSkyBehindTheGlass) {
    const double a = dryColumn();
    for (const auto state : {WindowState::disconnected, WindowState::connecting,
                             WindowState::connected, WindowState::error}) {
        SCOPED_TRACE(toString(state).toStdString());
        const QImage image = render(state, 0);
        // Clear sky below the fog banks and the cloud, above the wet band.
        EXPECT_TRUE(near(image, onGlass(a, 0.56), skyAt(state, 0.56 + 0.5 / glass().height())));
        EXPECT_TRUE(near(image, onGlass(a, 0.88), skyAt(state, 0.88 + 0.5 / glass().height())));
        // The wall in the top corner is the same dark in every state.
        EXPECT_TRUE(near(render(WindowState::disconnected, 0), QPointF(1, 1), image.pixelColor(1, 1), 0));
    }
}

TEST(WindowScenePainter, WeatherOfEachState) {
    // Connected: the sun's disc, and the cloud wholly off the glass at t = 0.
    const QImage sunny = render(WindowState::connected, 0);
    const QPointF sun(glass().right() - 0.18 * glass().width(), glass().top() + 0.22 * glass().height());
    EXPECT_TRUE(near(sunny, sun, QColor(0xFFFF7A45)));
    // The cloud's first circle, below its centre, where neither another
    // circle nor the sun's glow reaches.
    const double t = (0.7 + 0.3) / 1.6;
    const double b = 0.46 + 0.5 / glass().height();
    EXPECT_TRUE(near(render(WindowState::connected, t), onGlass(0.7, 0.46),
                     mix(skyAt(WindowState::connected, b), Qt::white, 0.55)));
    EXPECT_TRUE(near(sunny, onGlass(0.7, 0.46), skyAt(WindowState::connected, b)));

    // The sun glows brighter at the crest of its pulse than at t = 0.
    const QPointF halo = sun + QPointF(0.1 * glass().width(), 0);
    const QImage crest = render(WindowState::connected, 0.25 / 0.6);
    EXPECT_GT(crest.pixelColor(halo.toPoint()).red() + crest.pixelColor(halo.toPoint()).green(),
              sunny.pixelColor(halo.toPoint()).red() + sunny.pixelColor(halo.toPoint()).green());

    // Connecting: fog bank 2 starts on the glass's right edge.
    EXPECT_TRUE(near(render(WindowState::connecting, 0), onGlass(0.95, 0.7),
                     mix(skyAt(WindowState::connecting, 0.7), Qt::white, 0.18)));
}

TEST(WindowScenePainter, LightningFlashesOnlyNearItsPeaks) {
    const double a = dryColumn();
    const QColor sky = skyAt(WindowState::error, 0.56 + 0.5 / glass().height());
    // Before t ≈ 0.028 nothing flashes; at 0.25/7 the flash is at full 0.8.
    EXPECT_EQ(lightningAlpha(0.028), 0.0);
    EXPECT_NEAR(lightningAlpha(0.25 / 7), 0.8, 1e-9);
    EXPECT_EQ(lightningAlpha(0.5 / 7), 0.0);
    EXPECT_TRUE(near(render(WindowState::error, 0.02), onGlass(a, 0.56), sky));
    EXPECT_TRUE(near(render(WindowState::error, 0.25 / 7), onGlass(a, 0.56), mix(sky, Qt::white, 0.8)));
    // Seven flashes per cycle, the last centred on (6 + 0.25) / 7.
    EXPECT_NEAR(lightningAlpha(6.25 / 7), 0.8, 1e-9);
}

TEST(WindowScenePainter, RainFallsAtEachDropsPlace) {
    const auto drops = makeDrops();
    const double t = 0.3;
    const QImage rain = render(WindowState::disconnected, t);
    const QImage storm = render(WindowState::error, 0.3);  // between flashes
    ASSERT_EQ(lightningAlpha(0.3), 0.0);
    int seen = 0;
    for (const auto& d : drops) {
        const double y = glass().top() + std::fmod(d.speed * t + d.phase, 1.0) * glass().height();
        const QPointF mid(glass().left() + d.x * glass().width() + 0.3, y + d.length / 2);
        if (!glass().adjusted(3, 3, -3, -12).contains(mid)) continue;
        const QPointF c = glass().center();
        if (std::abs(mid.x() - c.x()) < 4 || std::abs(mid.y() - c.y()) < 4) continue;  // bars
        ++seen;
        // Lighter than the sky beside it, in both rainy states; fainter in error.
        const QColor wet = rain.pixelColor(mid.toPoint());
        const QColor dry = rain.pixelColor((mid + QPointF(0, -d.length)).toPoint());
        EXPECT_GT(wet.blue(), dry.blue() + 20);
        EXPECT_GT(storm.pixelColor(mid.toPoint()).blue(),
                  storm.pixelColor((mid + QPointF(0, -d.length)).toPoint()).blue() + 10);
    }
    EXPECT_GT(seen, 4);
}

TEST(WindowSceneDrops, EveryScenesDropsAreTheSameAndInRange) {
    const Drops first = makeDrops();
    EXPECT_EQ(first, makeDrops());
    EXPECT_EQ(render(WindowState::disconnected, 0.42, first),
              render(WindowState::disconnected, 0.42, makeDrops()));
    for (const auto& d : first) {
        EXPECT_GE(d.x, 0);
        EXPECT_LT(d.x, 1);
        EXPECT_GE(d.phase, 0);
        EXPECT_LT(d.phase, 1);
        EXPECT_GE(d.speed, 0.6);
        EXPECT_LT(d.speed, 1.4);
        EXPECT_GE(d.length, 6);
        EXPECT_LT(d.length, 14);
    }
    // Not one value repeated: the generator moves on between draws.
    EXPECT_NE(first[0].x, first[1].x);
    EXPECT_NE(first[0].x, first[0].phase);
}

TEST(WindowSceneDrops, TheGeneratorGivesTheSameSequenceEverywhere) {
    // Fixed values: a change of the generator would change every user's picture.
    SceneRandom rng(7);
    const double first = rng.nextDouble();
    SceneRandom again(7);
    EXPECT_EQ(first, again.nextDouble());
    EXPECT_NEAR(first, 0.38982974839127149, 1e-15);
}


// The largest difference of any channel (alpha included) between two frames,
// leaving out the pixels in `skipped`.
int largestDifference(const QImage& a, const QImage& b, const QRect& skipped = {}) {
    if (a.size() != b.size()) return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (skipped.contains(x, y)) continue;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

// Each state at moments with and without a flash, the first past a cycle's
// wrap, so the kept layers are reused across several frames and states.
const double kMoments[] = {0, 0.25 / 7, 0.3, 0.61, 0.999};

TEST(WindowSceneFrames, KeptLayersDrawTheSameFramesAsThePainter) {
    const QSize size = kCanvas.toSize();
    WindowSceneFrames frames;
    for (const auto state : {WindowState::disconnected, WindowState::connecting,
                             WindowState::connected, WindowState::error}) {
        for (const double t : kMoments) {
            QImage direct(size, QImage::Format_ARGB32_Premultiplied);
            direct.fill(Qt::transparent);
            {
                QPainter p(&direct);
                p.setRenderHint(QPainter::Antialiasing);
                QPainterPath corners;
                corners.addRoundedRect(QRectF(QPointF(0, 0), kCanvas), 14, 14);
                p.setClipPath(corners);
                paintWindowScene(p, kCanvas, state, t, makeDrops());
            }
            const QImage& kept = frames.render(size, 1, state, t, makeDrops());
            EXPECT_LE(largestDifference(kept, direct), 2)
                << toString(state).toStdString() << " at " << t;
        }
    }
}

// The disabled look, blurred and scaled by hand, shows what Qt's smooth
// transform of the blurred frame showed: to a step or two at its first
// frame, blurred whole; at the frames after, made of the still picture and
// the moving shapes each blurred once, a few steps more only where a
// shape's edge crosses a bar.
TEST(WindowSceneFrames, TheDisabledLookIsTheBlurredFrameSmoothlyScaled) {
    const QSize size = kCanvas.toSize();
    const SceneLook look{0.96, 0.8};
    // Each state's frames in one look, as a status held through a dialog
    // shows them; the storm's between its flashes, at the brightest and on
    // the way up to it.
    for (const WindowState state :
         {WindowState::connecting, WindowState::disconnected, WindowState::error, WindowState::connected}) {
        WindowSceneFrames disabled;
        bool firstFrame = true;
        for (const qreal ratio : {1.0, 1.5, 2.0})
            for (const double t : {0.3, 0.3, 0.55, 0.25 / 7, 0.0301, 0.9}) {
                WindowSceneFrames plain;
                QImage blurred = plain.render(size, ratio, state, t, makeDrops()).copy();
                blurImage(blurred, look.blur * ratio);
                QImage expected(blurred.size(), QImage::Format_ARGB32_Premultiplied);
                expected.setDevicePixelRatio(ratio);
                expected.fill(Qt::transparent);
                {
                    QPainter p(&expected);
                    p.setRenderHint(QPainter::SmoothPixmapTransform);
                    const QPointF c(kCanvas.width() / 2, kCanvas.height() / 2);
                    p.translate(c);
                    p.scale(look.scale, look.scale);
                    p.translate(-c);
                    p.drawImage(QPointF(0, 0), blurred);
                }
                const QImage& shown = disabled.render(size, ratio, state, t, makeDrops(), look);
                const bool first = ratio == 1 && t == 0.3 && std::exchange(firstFrame, false);
                // A drop, a pixel or two wide, laid between whole pixels
                // differs a step more than the fog's wide banks; the sun's
                // cloud, whose edge runs along the frame's bar, is the frame
                // blurred whole about it.
                const int near = first || state == WindowState::connected ? 3
                                 : state == WindowState::connecting       ? 8
                                                                          : 12;
                EXPECT_LE(largestDifference(shown, expected), near)
                    << "state " << static_cast<int>(state) << " ratio " << ratio << " at " << t;
            }
    }
}

// The window's shadow, drawn and blurred coarse and spread over the device's
// pixels, is the shape blurred at the device's pixels: within a step or two
// of its alpha, under 1 % once laid at the shadow's 35 %.
TEST(ImageBlur, ASoftMaskIsTheShapeBlurredAtTheDevicesPixels) {
    const QSize size(268, 265);
    const auto shape = [](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(28, 32, 212, 201), 10, 10);
    };
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        QImage expected((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        expected.setDevicePixelRatio(ratio);
        expected.fill(Qt::transparent);
        {
            QPainter p(&expected);
            shape(p);
        }
        blurImage(expected, 14 * ratio);
        const QImage mask = softMask(size, ratio, 14, shape);
        EXPECT_EQ(mask.devicePixelRatio(), ratio);
        EXPECT_LE(largestDifference(mask, expected), 4) << "ratio " << ratio;
    }
}

// Every frame of the picture is drawn by the calling thread alone at every
// ratio, in each state, with its flash and its rain, and in the disabled
// look a status is shown in while it changes: a hand-off to Qt's pool on each
// frame costs more than the drawing. (A state's first frame draws its kept
// layers, once.)
TEST(WindowSceneFrames, EveryFrameIsDrawnByTheCallingThreadAlone) {
    const QSize size = kCanvas.toSize();
    const struct {
        const char* name;
        WindowState state;
        SceneLook look;
    } phases[] = {
        {"rain", WindowState::disconnected, {}},
        {"fog", WindowState::connecting, {}},
        {"fog, disabled", WindowState::connecting, {0.96, 0.8}},
        {"fog, on the way to disabled", WindowState::connecting, {0.98, 0.3}},
        {"sun", WindowState::connected, {}},
        {"sun, disabled", WindowState::connected, {0.96, 0.8}},
        {"storm: flash and rain", WindowState::error, {}},
        {"storm, disabled", WindowState::error, {0.96, 0.8}},
    };
    for (const auto& phase : phases)
        for (const qreal ratio : {1.0, 1.5, 2.0}) {
            WindowSceneFrames frames;
            frames.render(size, ratio, phase.state, 0.5, makeDrops(), phase.look);
            const auto before = restingPool();
            for (const double t : kMoments) frames.render(size, ratio, phase.state, t, makeDrops(), phase.look);
            EXPECT_EQ(poolWakeupsSince(before), 0) << phase.name << " at ratio " << ratio;
        }
}

// The exact Gaussian, one pixel at a time, edges repeating their last pixel.
QImage gaussian(const QImage& image, double sigma) {
    const int radius = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> kernel(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    QImage out = image, tmp = image;
    const auto pass = [&](const QImage& src, QImage& dst, bool horizontal) {
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x) {
                double c[4] = {};
                for (int i = -radius; i <= radius; ++i) {
                    const QRgb p = horizontal ? src.pixel(std::clamp(x + i, 0, src.width() - 1), y)
                                              : src.pixel(x, std::clamp(y + i, 0, src.height() - 1));
                    const double k = kernel[i + radius] / sum;
                    c[0] += qRed(p) * k, c[1] += qGreen(p) * k, c[2] += qBlue(p) * k, c[3] += qAlpha(p) * k;
                }
                dst.setPixel(x, y, qRgba(qRound(c[0]), qRound(c[1]), qRound(c[2]), qRound(c[3])));
            }
    };
    pass(image, tmp, true);
    pass(tmp, out, false);
    return out;
}

// The blur of the window's shadow and of the disabled picture: close to a
// Gaussian at the small and the large sigmas they use, and still a valid
// premultiplied image.
TEST(ImageBlur, StaysCloseToAGaussianAtEverySigma) {
    QImage shape(120, 100, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 90, 200, 200));
        p.drawRoundedRect(QRectF(30, 25, 60, 45), 12, 12);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(20, 80), 10, 10);
    }
    for (const double sigma : {0.8, 1.6, 7.0, 14.0}) {
        QImage blurred = shape;
        blurImage(blurred, sigma);
        EXPECT_LE(largestDifference(blurred, gaussian(shape, sigma)), 20) << "sigma " << sigma;
        for (int y = 0; y < blurred.height(); ++y)
            for (int x = 0; x < blurred.width(); ++x) {
                const QRgb p = blurred.pixel(x, y);
                ASSERT_LE(std::max({qRed(p), qGreen(p), qBlue(p)}), qAlpha(p)) << x << ", " << y;
            }
    }
}

// A part of an image blurred alone, with the blur's reach round it or up to
// the image's edge, is the whole image blurred there, to the bit: the sun's
// disabled look blurs only the frame about its cloud.
TEST(ImageBlur, APartWithItsReachRoundItIsBlurredAsTheWhole) {
    QImage whole(160, 120, QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    {
        QPainter p(&whole);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(200, 120, 40), 3));
        p.setBrush(QColor(40, 90, 200, 180));
        p.drawRoundedRect(QRectF(10, 15, 120, 70), 14, 14);
        p.fillRect(QRectF(0, 60, 160, 3), QColor(90, 60, 40));
    }
    for (const double sigma : {0.8, 1.2, 1.6, 7.0}) {
        const int reach = blurReach(sigma);
        QImage blurred = whole;
        blurImage(blurred, sigma);
        // Inside, and against the image's left and bottom edges.
        for (const QRect wanted : {QRect(40, 30, 50, 40), QRect(0, 70, 60, 50)}) {
            const QRect made = wanted.adjusted(-reach, -reach, reach, reach).intersected(whole.rect());
            // Blurred where it lies, as the painter does: its rows are the
            // whole image's apart.
            QImage inPlace = whole.copy();
            QImage part(inPlace.scanLine(made.top()) + 4 * made.left(), made.width(), made.height(),
                        inPlace.bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
            blurImage(part, sigma);
            EXPECT_EQ(inPlace.copy(wanted), blurred.copy(wanted))
                << "sigma " << sigma << " at " << wanted.x() << ", " << wanted.y();
            // Nothing outside the part changed.
            {
                QPainter back(&inPlace);
                back.setCompositionMode(QPainter::CompositionMode_Source);
                back.drawImage(made.topLeft(), whole.copy(made));
            }
            EXPECT_EQ(inPlace, whole) << "sigma " << sigma << " at " << wanted.x() << ", " << wanted.y();
        }
    }
}

}  // namespace
}  // namespace quillon::test
