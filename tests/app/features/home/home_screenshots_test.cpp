// The home screen as a user sees it, saved under build/screenshots/: each
// connection state in the light and the dark theme, and the approval card.
#include "home_fixture.hpp"

#include "app/features/texts_whole.hpp"
#include "core/localization/locale_preferences.hpp"
#include "core/localization/toolkit_locale.hpp"
#include "core/router/dialog/dialog_layer.hpp"
#include "core/theme/theme_applier.hpp"
#include "core/widget/window_scene.hpp"
#include "features/home/widget/home_page.hpp"
#include "features/home/widget/system_extension_approval_dialog.hpp"
#include "support/pixels.hpp"
#include "support/pool_threads.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPalette>
#include <QThreadPool>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;

class HomeScreenshotsTest : public HomeFixture, public ::testing::WithParamInterface<bool> {
protected:
    bool dark() const { return GetParam(); }
    // The application's own theme, as the root view applies it.
    ThemeData theme() const {
        const AppTheme app{dark() ? AppThemeMode::dark : AppThemeMode::light, QStringLiteral("Manrope")};
        return dark() ? app.darkTheme() : app.lightTheme();
    }
    ~HomeScreenshotsTest() override { ThemeApplier::apply(AppTheme{}.lightTheme()); }
    QString suffix() const { return dark() ? QStringLiteral("dark") : QStringLiteral("light"); }

    // Waits until the picture settled, then saves it; gives the image.
    QImage shoot(QWidget& widget, const QString& name,
                 std::chrono::milliseconds settle = std::chrono::milliseconds(1500)) {
        animation.advance(settle);  // every fade done, the rain mid-fall
        spin(50ms);
        const QImage image = widget.grab().toImage();
        QDir().mkpath(QStringLiteral(QUILLON_SCREENSHOT_DIR));
        const QString path =
            QStringLiteral(QUILLON_SCREENSHOT_DIR "/home_%1_%2.png").arg(name, suffix());
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        return image;
    }

    HomePage& mountedPage() {
        signedIn();
        repository().current = Status::Disconnected{};
        ThemeApplier::apply(theme());
        auto& page = shownHomePage();
        EXPECT_TRUE(spinUntil([&] {
            return !container.get<DeviceUsageNotifier>().state().isLoading &&
                   container.get<DeviceUsageNotifier>().state().stats.has_value();
        }));
        return page;
    }
};

TEST_P(HomeScreenshotsTest, EachConnectionState) {
    auto& page = mountedPage();
    const QColor pageColour = theme().pageBackground;
    const auto corner = [&](const QImage& image) { return image.pixelColor(2, image.height() - 3); };

    const QImage disconnected = shoot(page, QStringLiteral("disconnected"));
    repository().report(Status::Connecting{});
    shoot(page, QStringLiteral("connecting"));
    repository().report(Status::Connected{});
    // The cloud in the middle of the glass.
    const QImage connected = shoot(page, QStringLiteral("connected"), std::chrono::milliseconds(7000));
    repository().report(Status::Disconnected{});
    repository().connectScript.fails = Failure(PlainError{"refused"});
    press();
    ASSERT_TRUE(failure());
    shoot(page, QStringLiteral("error"));

    // The page is the theme's, under a faint map.
    for (const auto& image : {disconnected, connected}) {
        const QColor c = corner(image);
        EXPECT_LE(std::abs(c.lightness() - pageColour.lightness()), 24) << c.name().toStdString();
    }
}

TEST_P(HomeScreenshotsTest, TheApprovalCard) {
    auto& page = mountedPage();
    auto* layer = new DialogLayer(holders, &window);
    const QImage before = shoot(window, QStringLiteral("before_approval_card"));
    approvals.raise();
    auto* card = page.approvalDialog();
    ASSERT_TRUE(card);
    ASSERT_EQ(layer->top(), card);
    const QImage image = shoot(window, QStringLiteral("approval_card"));
    // At most 420 wide and whole inside the window, every text whole.
    const QRect box = card->geometry();
    EXPECT_LE(box.width(), 420);
    EXPECT_TRUE(QRect(QPoint(), window.size()).contains(box));
    QStringList texts;
    for (const auto* label : card->findChildren<QLabel*>())
        if (label->isVisibleTo(card)) texts << label->text();
    for (const char* text : {"Требуется разрешение системы", "Включите тумблер справа от Quillon.",
                             "Это разовое действие — после первого включения VPN будет подключаться автоматически."})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
    expectTextsWhole(card, QStringLiteral("approval card"));
    // The barrier dims the whole window.
    for (const QPoint corner : {QPoint(2, 2), QPoint(2, image.height() - 3)})
        EXPECT_LT(image.pixelColor(corner).lightness(), before.pixelColor(corner).lightness());
}

// The map lies at 9 % under the page: white at 15 % in place of its colours
// in the dark themes, grey over them in the light one. Read beside the
// content, where nothing else is drawn, each dot's middle is within a step
// of that.
TEST_P(HomeScreenshotsTest, TheMapLiesFaintlyUnderThePage) {
    auto& page = mountedPage();
    std::vector<std::pair<QString, ThemeData>> themes{{suffix(), theme()}};
    if (dark()) themes.emplace_back(QStringLiteral("black"), AppTheme{AppThemeMode::black, {}}.darkTheme());
    for (const auto& [name, t] : themes) {
        ThemeApplier::apply(t);
        page.grab();  // asks for the picture in this tint
        QThreadPool::globalInstance()->waitForDone();
        spin();
        const QImage image = page.grab().toImage();
        image.save(QStringLiteral(QUILLON_SCREENSHOT_DIR "/home_map_%1.png").arg(name));
        const QColor pageColour = t.pageBackground, tint = t.worldMapTint();
        const double weight = HomePage::kMapOpacity * tint.alphaF();
        const auto expected = [&](int p, int c) { return p + (c - p) * weight; };
        // Left of the 600-wide column, below the title bar.
        QColor dot = pageColour;
        const auto distance = [&](const QColor& c) {
            return std::abs(c.red() - pageColour.red()) + std::abs(c.green() - pageColour.green()) +
                   std::abs(c.blue() - pageColour.blue());
        };
        for (int y = 60; y < image.height() - 10; ++y)
            for (int x = 4; x < 56; ++x)
                if (distance(image.pixelColor(x, y)) > distance(dot)) dot = image.pixelColor(x, y);
        const std::string at = name.toStdString() + " " + dot.name().toStdString();
        EXPECT_NEAR(dot.red(), expected(pageColour.red(), tint.red()), 1.0) << at;
        EXPECT_NEAR(dot.green(), expected(pageColour.green(), tint.green()), 1.0) << at;
        EXPECT_NEAR(dot.blue(), expected(pageColour.blue(), tint.blue()), 1.0) << at;
    }
}

// Qt draws spans of 96 rows and more, and converts or scales large images,
// on its global pool: a frame of the connected picture wakes none of it.
TEST_P(HomeScreenshotsTest, FramesOfTheConnectedPictureAreDrawnOnTheUiThreadAlone) {
    auto& page = mountedPage();
    repository().report(Status::Connected{});
    animation.advance(7000ms);  // faded in, the cloud in the middle of the glass
    page.grab();
    QThreadPool::globalInstance()->waitForDone();  // the map picture made
    spin(100ms);
    auto* scene = page.findChild<WindowScene*>();
    ASSERT_TRUE(scene);
    EventCounter frames(QEvent::Paint);
    scene->installEventFilter(&frames);
    for (QWidget* part : scene->findChildren<QWidget*>()) part->installEventFilter(&frames);

    const auto before = poolSleeps();
    ASSERT_TRUE(spinUntil([&] { return frames.count >= 12; }));
    // Threads that went away meanwhile did no work for the frames. Work
    // done at each frame wakes a pool at least once a frame (it was over
    // ten times); a stray task of another of the process's pools may come
    // meanwhile.
    EXPECT_LT(poolWakeupsSince(before), frames.count);
}

// The open screen switched to languages of other scripts; Arabic and Persian
// mirror it.
TEST_P(HomeScreenshotsTest, InOtherLanguagesAndDirections) {
    auto& page = mountedPage();
    ToolkitLocale toolkit;
    for (auto [locale, tag] : {std::pair{AppLocale(AppLocale::ar), "ar"}, std::pair{AppLocale(AppLocale::fa), "fa"},
                               std::pair{AppLocale(AppLocale::ru), "ru"},
                               std::pair{AppLocale(AppLocale::zhCn), "zh_CN"}}) {
        await(container.get<LocalePreferences>().changeLocale(locale));
        toolkit.apply(locale);
        const bool rtl = locale == AppLocale::ar || locale == AppLocale::fa;
        EXPECT_EQ(page.isRightToLeft(), rtl) << tag;
        shoot(page, QStringLiteral("disconnected_") + QLatin1String(tag));
        // The title bar mirrors: the logo leads on the reading side.
        const QWidget* logo = page.findChild<QWidget*>(QStringLiteral("homeLogo"));
        ASSERT_TRUE(logo);
        EXPECT_EQ(logo->mapTo(&page, logo->rect().center()).x() > page.width() / 2, rtl) << tag;
        expectTextsWhole(&page, QLatin1String(tag));
    }
    await(container.get<LocalePreferences>().changeLocale(AppLocale::en));
    toolkit.apply(AppLocale::en);
}

// In Arabic the fixed Russian texts stand where the layout starts, beside
// their icons: the device card's title by its icon, the approval card's
// texts at its right and each step's text by its number.
TEST_P(HomeScreenshotsTest, InArabicTheFixedTextsStandBesideTheirIcons) {
    auto& page = mountedPage();
    ToolkitLocale toolkit;
    await(container.get<LocalePreferences>().changeLocale(AppLocale::ar));
    toolkit.apply(AppLocale::ar);
    ASSERT_TRUE(page.isRightToLeft());
    new DialogLayer(holders, &window);
    approvals.raise();
    auto* card = page.approvalDialog();
    ASSERT_TRUE(card);
    shoot(window, QStringLiteral("approval_card_ar"));
    // Where a widget's ink ends at the right, and where a widget begins at
    // the left, in the window.
    const auto inkRight = [&](QWidget* w) {
        const QImage image = w->grab().toImage();
        return w->mapTo(&window, QPoint(inkBounds(image, image.pixelColor(0, 0)).right(), 0)).x();
    };
    const auto left = [&](QWidget* w) { return w->mapTo(&window, QPoint(0, 0)).x(); };

    auto* devicesIcon = page.findChild<QWidget*>(QStringLiteral("devicesIcon"));
    auto* devicesTitle = page.findChild<QWidget*>(QStringLiteral("devicesTitle"));
    ASSERT_TRUE(devicesIcon && devicesTitle);
    EXPECT_LE(left(devicesIcon) - inkRight(devicesTitle), 12);
    for (const char* name : {"approvalTitle", "approvalText", "approvalNote"}) {
        auto* label = card->findChild<QWidget*>(QLatin1String(name));
        ASSERT_TRUE(label) << name;
        EXPECT_LE(inkFromStart(label->grab().toImage(), true), 2) << name;
    }
    for (int step = 1; step <= 3; ++step) {
        auto* number = card->findChild<QWidget*>(QStringLiteral("approvalStepNumber%1").arg(step));
        auto* text = card->findChild<QWidget*>(QStringLiteral("approvalStep%1").arg(step));
        ASSERT_TRUE(number && text) << step;
        EXPECT_LE(left(number) - inkRight(text), 14) << step;
    }
    await(container.get<LocalePreferences>().changeLocale(AppLocale::en));
    toolkit.apply(AppLocale::en);
}

INSTANTIATE_TEST_SUITE_P(Themes, HomeScreenshotsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace quillon::test
