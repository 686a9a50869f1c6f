// The cheap paints of the home and intro screens: the world map made off the
// UI thread once per size, ratio and tint, and the logo rendered once per
// size and ratio.
#include "core/theme/app_theme.hpp"
#include "core/widget/logo_view.hpp"
#include "core/widget/tinted_icon.hpp"
#include "features/home/widget/world_map_backdrop.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace quillon::test {
namespace {

using Tint = WorldMapBackdrop::Tint;

// The home page's tints.
const Tint kDark{AppTheme{}.darkTheme().worldMapTint(), QPainter::CompositionMode_SourceIn};
const Tint kLight{AppTheme{}.lightTheme().worldMapTint(), QPainter::CompositionMode_SourceAtop};

// A render that records what it was asked for and on which thread.
struct RecordedRenders {
    std::mutex mutex;
    std::vector<QSize> sizes;
    std::vector<QThread*> threads;

    WorldMapBackdrop::Render render() {
        return [this](QSize pixels, const Tint&) {
            std::lock_guard lock(mutex);
            sizes.push_back(pixels);
            threads.push_back(QThread::currentThread());
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            return image;
        };
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return sizes.size();
    }
};

// Asks until a new picture for the wish has landed.
QPixmap landed(WorldMapBackdrop& backdrop, QSize logical, qreal ratio, const Tint& tint) {
    const qint64 before = backdrop.picture(logical, ratio, tint).cacheKey();
    QPixmap picture;
    spinUntil([&] {
        picture = backdrop.picture(logical, ratio, tint);
        return !picture.isNull() && picture.cacheKey() != before;
    });
    return picture;
}

TEST(WorldMapBackdrop, MakesEachPictureOnceOffTheUiThread) {
    RecordedRenders renders;
    WorldMapBackdrop backdrop(renders.render());
    EXPECT_TRUE(backdrop.picture({400, 300}, 1, kLight).isNull());  // nothing made yet

    const QPixmap first = landed(backdrop, {400, 300}, 1, kLight);
    ASSERT_EQ(first.size(), QSize(400, 300));
    for (int paint = 0; paint < 5; ++paint) backdrop.picture({400, 300}, 1, kLight);
    spin();
    EXPECT_EQ(renders.count(), 1u);  // paints at one size reuse it

    struct Case {
        const char* name;
        QSize logical;
        qreal ratio;
        Tint tint;
        QSize pixels;
    };
    const Case cases[] = {
        {"another size", {500, 300}, 1, kLight, {500, 300}},
        {"a device pixel ratio of 2", {500, 300}, 2, kLight, {1000, 600}},
        {"the dark tint", {500, 300}, 2, kDark, {1000, 600}},
    };
    for (const auto& c : cases) {
        const auto before = renders.count();
        const QPixmap picture = landed(backdrop, c.logical, c.ratio, c.tint);
        EXPECT_EQ(picture.size(), c.pixels) << c.name;
        EXPECT_EQ(picture.devicePixelRatio(), c.ratio) << c.name;
        EXPECT_EQ(renders.count(), before + 1) << c.name;
    }
    std::lock_guard lock(renders.mutex);
    for (QThread* thread : renders.threads) EXPECT_NE(thread, QThread::currentThread());
}

TEST(WorldMapBackdrop, WhileAPictureIsMadeOnlyTheLatestWishFollowsAndTheLastOneStandsIn) {
    std::atomic<bool> hold = true;
    RecordedRenders renders;
    WorldMapBackdrop backdrop([&, record = renders.render()](QSize pixels, const Tint& tint) {
        while (hold) QThread::yieldCurrentThread();
        return record(pixels, tint);
    });
    backdrop.picture({100, 100}, 1, kLight);
    hold = false;
    const QPixmap made = landed(backdrop, {100, 100}, 1, kLight);

    hold = true;
    // A window dragged wider step by step: the first step is made, then the last.
    for (int width = 110; width <= 150; width += 10) {
        const QPixmap standIn = backdrop.picture({width, 100}, 1, kLight);
        EXPECT_EQ(standIn.cacheKey(), made.cacheKey()) << width;
    }
    hold = false;
    EXPECT_TRUE(spinUntil(
        [&] { return backdrop.picture({150, 100}, 1, kLight).size() == QSize(150, 100); }));
    std::lock_guard lock(renders.mutex);
    EXPECT_EQ(renders.sizes, (std::vector<QSize>{{100, 100}, {110, 100}, {150, 100}}));
}

TEST(WorldMapBackdrop, TheMapCoversThePixelsInTheTint) {
    const QImage dark = WorldMapBackdrop::renderWorldMap({300, 100}, kDark);
    // 1440x720 scaled to cover 300x100 keeps its aspect ratio.
    EXPECT_EQ(dark.size(), QSize(300, 150));
    int land = 0;
    for (int y = 0; y < dark.height(); y += 3)
        for (int x = 0; x < dark.width(); x += 3) {
            const QColor pixel = dark.pixelColor(x, y);
            if (pixel.alpha() == 0) continue;
            ++land;
            // In the dark theme every drawn point is the faint white.
            const bool faintWhite = pixel.red() == 255 && pixel.green() == 255 &&
                                    pixel.blue() == 255 && pixel.alpha() <= 38;
            ASSERT_TRUE(faintWhite) << x << "," << y << " " << pixel.name(QColor::HexArgb).toStdString();
        }
    EXPECT_GT(land, 100);
}

// A premultiplied pixel whose colour exceeds its alpha is drawn brighter
// than asked, and in another hue.
TEST(WorldMapBackdrop, NoPixelOfEitherTintHoldsMoreColourThanAlpha) {
    for (const auto& [name, tint] : {std::pair{"dark", kDark}, std::pair{"light", kLight}}) {
        const QImage map = WorldMapBackdrop::renderWorldMap({1560, 780}, tint);
        ASSERT_EQ(map.format(), QImage::Format_ARGB32_Premultiplied) << name;
        int over = 0, drawn = 0;
        QRgb first = 0;
        for (int y = 0; y < map.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(map.constScanLine(y));
            for (int x = 0; x < map.width(); ++x) {
                const QRgb p = line[x];
                drawn += qAlpha(p) > 0;
                if (std::max({qRed(p), qGreen(p), qBlue(p)}) > qAlpha(p) && !over++) first = p;
            }
        }
        EXPECT_EQ(over, 0) << name << ", first #" << QString::number(first, 16).toStdString();
        EXPECT_GT(drawn, 10000) << name;
    }
}

TEST(LogoPixmap, IsRenderedOncePerHeightAndRatio) {
    const QPixmap first = logoPixmap(24, 2);
    EXPECT_EQ(first.size(), QSize(48, 48));
    EXPECT_EQ(first.devicePixelRatio(), 2);
    EXPECT_EQ(logoPixmap(24, 2).cacheKey(), first.cacheKey());
    EXPECT_NE(logoPixmap(24, 1).cacheKey(), first.cacheKey());

    LogoView view;
    view.resize(64, 80);  // the logo is square, centred in the taller box
    const QImage shown = view.grab().toImage();
    // Left of the white "Q", inside the rounded square: the blue gradient.
    const QColor blue = shown.pixelColor(10, 8 + 32);
    EXPECT_GT(blue.blue(), blue.red() + 40) << blue.name().toStdString();
    const QColor above = shown.pixelColor(32, 4);  // above the square: the background
    EXPECT_LT(above.blue(), above.red() + 40) << above.name().toStdString();
}

}  // namespace
}  // namespace quillon::test
