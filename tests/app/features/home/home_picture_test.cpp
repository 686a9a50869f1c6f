// The home screen's picture through a connect and a disconnect on screens of
// device pixel ratio 1, 1.5 and 2 (three offscreen screens, set by this
// test's environment): the disabled look, each new scene's fade-in and the
// map under them are drawn on the UI thread alone.
#include "home_fixture.hpp"

#include "core/theme/theme_applier.hpp"
#include "core/widget/image_blur.hpp"
#include "core/widget/window_scene.hpp"
#include "features/home/widget/connection_window.hpp"
#include "features/home/widget/home_page.hpp"
#include "support/pool_threads.hpp"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QThreadPool>

#include <algorithm>
#include <map>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;

// A grabbed picture laid on black, so its colours read as shown.
QImage onBlack(const QImage& image) {
    QImage out(image.size(), QImage::Format_RGB32);
    out.setDevicePixelRatio(image.devicePixelRatio());
    out.fill(Qt::black);
    QPainter(&out).drawImage(QPointF(0, 0), image);
    return out;
}

// The window's shadow as Qt's painter lays it: the box's soft shape tinted,
// then drawn scaled about the picture's middle at the colour's alpha.
QImage painterShadow(const ConnectionWindow& frame, const QRectF& picture, qreal ratio) {
    using W = ConnectionWindow;
    const QRectF box = picture.adjusted(-W::kShadowSpread, -W::kShadowSpread, W::kShadowSpread, W::kShadowSpread)
                           .translated(0, W::kShadowOffset);
    const QImage mask = softMask(frame.size(), ratio, W::kShadowBlur / 2, [&box](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(box, W::kBoxRadius + W::kShadowSpread, W::kBoxRadius + W::kShadowSpread);
    });
    const QColor color = frame.shadowColor();
    QImage tinted = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter t(&tinted);
        t.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QColor opaque = color;
        opaque.setAlpha(255);
        t.fillRect(QRectF(QPointF(0, 0), frame.size()), opaque);
    }
    QImage out(tinted.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF c = picture.center();
    p.translate(c);
    p.scale(frame.scale(), frame.scale());
    p.translate(-c);
    p.setOpacity(color.alphaF());
    p.drawImage(QPointF(0, 0), tinted);
    return out;
}

// The largest difference of one channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

class HomePictureTest : public HomeFixture, public ::testing::WithParamInterface<double> {
protected:
    ~HomePictureTest() override { ThemeApplier::apply(AppTheme{}.lightTheme()); }

    // The home page on a window of the screen of this ratio.
    HomePage& mountedPage() {
        signedIn();
        repository().current = Status::Disconnected{};
        ThemeApplier::apply(AppTheme{AppThemeMode::dark, {}}.darkTheme());
        QScreen* screen = nullptr;
        for (QScreen* s : QGuiApplication::screens())
            if (s->devicePixelRatio() == GetParam()) screen = s;
        EXPECT_TRUE(screen) << "no screen of ratio " << GetParam() << ": run with the test's screens";
        if (screen) {
            window.setScreen(screen);
            window.move(screen->geometry().topLeft());
        }
        auto& page = shownHomePage();
        EXPECT_EQ(page.devicePixelRatioF(), GetParam());
        return page;
    }

    // Pool threads at rest: the map picture made and every thread that
    // handed a task back asleep again, the window's events run meanwhile.
    static std::map<QString, qint64> restingPool() {
        QThreadPool::globalInstance()->waitForDone();
        spin(50ms);
        return test::restingPool([] { spin(20ms); });
    }
};

// Through a connect and a disconnect: each status a new scene fading in
// over 600 ms, the disabled look coming and going over 300 ms and held
// while the status settles, the shadow changing colour, the map under it
// all. Work handed to Qt's pool on a frame wakes it several times a frame;
// nothing of the picture may, at any ratio.
TEST_P(HomePictureTest, TheDisabledLookAndItsFadesWakeNoPoolThread) {
    auto& page = mountedPage();
    auto* scene = page.findChild<WindowScene*>();
    auto* frame = page.findChild<ConnectionWindow*>();
    ASSERT_TRUE(scene && frame);
    animation.advance(1000ms);  // the first scene faded in
    page.grab();                // asks for the map at this size
    EventCounter paints(QEvent::Paint);
    scene->installEventFilter(&paints);
    for (QWidget* part : scene->findChildren<QWidget*>()) part->installEventFilter(&paints);

    const struct {
        const char* name;
        Status status;
        bool disabled;
    } road[] = {
        {"connecting", Status::Connecting{}, true},
        {"connected", Status::Connected{}, false},
        {"disconnecting", Status::Disconnecting{}, true},
        {"disconnected", Status::Disconnected{}, false},
    };
    int frames = 0, woken = 0;
    for (const auto& step : road) {
        repository().report(step.status);
        ASSERT_TRUE(spinUntil([&] { return shows(step.status); }));
        EXPECT_EQ(frame->isEnabled(), !step.disabled) << step.name;
        // The fade and the look's change frame by frame, then the settled
        // picture a while, its cycle moving. A state's first frame makes
        // its kept layers, once, and the page below lays itself out anew.
        const auto next = [&](std::chrono::milliseconds by) {
            const int was = paints.count;
            animation.advance(by);
            return spinUntil([&] { return paints.count > was; });
        };
        ASSERT_TRUE(next(50ms));
        const QImage fading = onBlack(frame->grab().toImage());
        const auto before = restingPool();
        for (int i = 1; i < 20; ++i) ASSERT_TRUE(next(i < 14 ? 50ms : 400ms));
        frames += 19;
        woken += poolWakeupsSince(before);
        EXPECT_EQ(scene->opacity(), 1) << step.name;
        // At the first frame the new picture was still fading in: the
        // upper left pane's middle a twelfth of the way from the page's
        // colour to its own.
        const QImage shown = onBlack(frame->grab().toImage());
        const QRectF picture = scene->geometry();
        const QPoint pane = ((picture.topLeft() + QPointF(0.3 * picture.width(), 0.3 * picture.height())) *
                             shown.devicePixelRatio()).toPoint();
        const QColor from = fading.pixelColor(pane), to = shown.pixelColor(pane), page = shown.pixelColor(2, 2);
        const auto distance = [&page](const QColor& c) {
            return std::abs(c.red() - page.red()) + std::abs(c.green() - page.green()) + std::abs(c.blue() - page.blue());
        };
        EXPECT_GT(distance(to), 4 * distance(from))
            << step.name << ": " << from.name().toStdString() << " fading to " << to.name().toStdString();
        if (step.status.is<ConnectionStatus::Connected>()) {
            QDir().mkpath(QStringLiteral(QUILLON_SCREENSHOT_DIR));
            fading.save(QStringLiteral(QUILLON_SCREENSHOT_DIR "/home_picture_fading_%1.png").arg(GetParam()));
            shown.save(QStringLiteral(QUILLON_SCREENSHOT_DIR "/home_picture_faded_%1.png").arg(GetParam()));
        }
        EXPECT_EQ(frame->scale(), step.disabled ? ConnectionWindow::kDisabledScale : 1) << step.name;
        // The shadow the window lays by hand, alone, as the painter would.
        const qreal ratio = frame->devicePixelRatioF();
        QImage laid(frame->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        laid.setDevicePixelRatio(ratio);
        laid.fill(Qt::transparent);
        frame->render(&laid, QPoint(), QRegion(), QWidget::RenderFlags());
        EXPECT_LE(largestDifference(laid, painterShadow(*frame, scene->geometry(), ratio)), 2) << step.name;
    }
    EXPECT_EQ(woken, 0) << "over " << frames << " frames at ratio " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Ratios, HomePictureTest, ::testing::Values(1.0, 1.5, 2.0),
                         [](const auto& info) {
                             return info.param == 1 ? "ratio_1" : info.param == 2 ? "ratio_2" : "ratio_1_5";
                         });

}  // namespace
}  // namespace quillon::test
