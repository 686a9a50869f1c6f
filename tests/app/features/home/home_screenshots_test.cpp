// The home screen as a user sees it, saved under build/screenshots/: each
// connection state in the light and the dark palette, and the approval card.
#include "home_fixture.hpp"

#include "core/localization/locale_preferences.hpp"
#include "core/localization/toolkit_locale.hpp"
#include "core/router/dialog/dialog_layer.hpp"
#include "features/home/widget/home_page.hpp"
#include "features/home/widget/system_extension_approval_dialog.hpp"

#include <QApplication>
#include <QDir>
#include <QPalette>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;

// The two palettes of the theme, as far as these screens read them.
QPalette paletteFor(bool dark) {
    QPalette p;
    const auto set = [&p](QPalette::ColorRole role, QRgb rgb) {
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(group, role, QColor::fromRgba(rgb));
    };
    set(QPalette::Highlight, 0xFF3B7DDD);
    set(QPalette::HighlightedText, 0xFFFFFFFF);
    if (dark) {
        set(QPalette::Window, 0xFF0E1116);
        set(QPalette::Base, 0xFF1B1F27);
        set(QPalette::WindowText, 0xFFE4E6EB);
        set(QPalette::Text, 0xFFE4E6EB);
        set(QPalette::PlaceholderText, 0xFFB7BCC6);
        set(QPalette::AlternateBase, 0xFF252A33);
        set(QPalette::Button, 0xFF283349);
        set(QPalette::ButtonText, 0xFFD6E2FA);
        set(QPalette::Mid, 0xFF3A404C);
        set(QPalette::Link, 0xFF9BB4DE);
        set(QPalette::LinkVisited, 0xFFE8A47E);
    } else {
        set(QPalette::Window, 0xFFF8F4EC);
        set(QPalette::Base, 0xFFF8F4EC);
        set(QPalette::WindowText, 0xFF1E1F24);
        set(QPalette::Text, 0xFF1E1F24);
        set(QPalette::PlaceholderText, 0xFF4A4E57);
        set(QPalette::AlternateBase, 0xFFEDE7DB);
        set(QPalette::Button, 0xFFDCE5F7);
        set(QPalette::ButtonText, 0xFF16305C);
        set(QPalette::Mid, 0xFFCBC4B6);
        set(QPalette::Link, 0xFF4F6489);
        set(QPalette::LinkVisited, 0xFFB4582F);
    }
    return p;
}

class HomeScreenshotsTest : public HomeFixture, public ::testing::WithParamInterface<bool> {
protected:
    bool dark() const { return GetParam(); }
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

    ApprovalEvents approvals;

    HomePage& mountedPage() {
        signedIn();
        repository().current = Status::Disconnected{};
        window.setPalette(paletteFor(dark()));
        auto* page = new HomePage(container,
                                  {animation.clock(), tasks, [events = approvals] { return events.stream(); }},
                                  &window);
        window.resize(720, 780);
        page->resize(window.size());
        window.show();
        EXPECT_TRUE(spinUntil([&] { return shows(Status::Disconnected{}); }));
        EXPECT_TRUE(spinUntil([&] {
            return !container.get<DeviceUsageNotifier>().state().isLoading &&
                   container.get<DeviceUsageNotifier>().state().stats.has_value();
        }));
        return *page;
    }
};

TEST_P(HomeScreenshotsTest, EachConnectionState) {
    auto& page = mountedPage();
    const QColor pageColour = paletteFor(dark()).color(QPalette::Window);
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
    auto* layer = new DialogLayer(container, &window);
    approvals.raise();
    ASSERT_TRUE(page.approvalDialog());
    ASSERT_EQ(layer->top(), page.approvalDialog());
    const QImage image = shoot(window, QStringLiteral("approval_card"));
    // The barrier dims the whole window, the card stays whole inside it.
    const QRect card = page.approvalDialog()->geometry();
    EXPECT_TRUE(QRect(QPoint(), window.size()).contains(card));
    EXPECT_LT(image.pixelColor(2, 2).lightness(), paletteFor(dark()).color(QPalette::Window).lightness());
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
        EXPECT_EQ(page.isRightToLeft(), locale == AppLocale::ar || locale == AppLocale::fa) << tag;
        shoot(page, QStringLiteral("disconnected_") + QLatin1String(tag));
    }
    await(container.get<LocalePreferences>().changeLocale(AppLocale::en));
    toolkit.apply(AppLocale::en);
}

INSTANTIATE_TEST_SUITE_P(Palettes, HomeScreenshotsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace quillon::test
