/*
 * Runs the toast layer in a real window with a fake clock and checks how toasts are shown,
 * replaced, timed out, closed, placed and coloured. A test mounts the layer, asks the controller
 * for a toast, and reads the card back after letting pending events run. Toast time passes only
 * through the clock's advance, so the limits can be checked exactly. Colours are compared both as
 * values and as pixels of the drawn card. The last test needs no window and covers the
 * notification kinds.
 */
#include "app/core/theme/shell_view_fixture.hpp"
#include "app/core/utils/fake_task_clock.hpp"
#include "core/notification/in_app_notification_controller.hpp"
#include "core/notification/toast_layer.hpp"
#include "core/theme/applied_theme.hpp"
#include "support/pixels.hpp"

#include <QLabel>
#include <QTest>
#include <QAbstractButton>

namespace quillon {
namespace {

using namespace std::chrono_literals;
using test::spin;

class ToastLayerTest : public test::ShellViewFixture {
protected:
    // Mounting is left to each test, so that one can act before the layer exists. The window must
    // be shown too, because a child widget is not visible while its parent is hidden.
    ToastLayer& mount() {
        layer = std::make_unique<ToastLayer>(holders, &root, clock);
        root.show();
        return *layer;
    }
    InAppNotificationController& toasts() { return container.get<InAppNotificationController>(); }
    // Empty text means there is no card or it is hidden. Events run first, so a change just asked
    // for has taken effect.
    QString showing() {
        spin();
        auto* card = layer->current();
        return card && card->isVisible() ? card->findChild<QLabel*>("toastMessage")->text() : QString();
    }

    std::shared_ptr<test::FakeTaskClock> clock = std::make_shared<test::FakeTaskClock>();
    // As a member of the derived class the layer is destroyed before the fixture's window, so the
    // window cannot delete it a second time as its child.
    std::unique_ptr<ToastLayer> layer;
};

TEST_F(ToastLayerTest, ToastsBeforeTheLayerAreDroppedQuietly) {
    // The empty result says the toast was dropped. It is not queued either: nothing shows after
    // mounting.
    EXPECT_EQ(toasts().showErrorToast("Pelmark-core setup failed"), std::nullopt);
    mount();
    EXPECT_EQ(showing(), QString());
    EXPECT_TRUE(toasts().showSuccessToast("Profile saved successfully"));
    EXPECT_EQ(showing(), "Profile saved successfully");
    // Once the layer is gone, the controller drops toasts again.
    layer.reset();
    EXPECT_EQ(toasts().showErrorToast("late"), std::nullopt);
}

TEST_F(ToastLayerTest, ANewToastReplacesTheLastAndEachKeepsItsTime) {
    mount();
    const auto error = toasts().showErrorToast("Missing WARP config");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->type, AlertType::error);
    EXPECT_EQ(error->duration, 5s);
    screenshot("toast_error_light");
    // At 4.9 s of its 5 s the toast is still there; the next 100 ms reach the limit exactly and it
    // goes.
    clock->advance(4900ms);
    EXPECT_EQ(showing(), "Missing WARP config");
    clock->advance(100ms);
    EXPECT_EQ(showing(), QString());

    toasts().showErrorToast("first");
    clock->advance(4s);
    // Starts 4 s into the first toast's 5 s. The steps below add up to 1.5 s, 2.9 s and 3 s of its
    // own time, so a success toast lasts 3 s, and the first one's limit passes during the first
    // step.
    toasts().showSuccessToast("second");
    const auto cards = layer->findChildren<ToastCard*>();
    // Counts visible cards instead of children, since a replaced card may still exist while
    // hidden.
    EXPECT_EQ(std::count_if(cards.begin(), cards.end(), [](auto* c) { return c->isVisible(); }), 1);
    EXPECT_EQ(showing(), "second");
    // The first one's time running out does not take the second along.
    clock->advance(1500ms);
    EXPECT_EQ(showing(), "second");
    clock->advance(1400ms);
    EXPECT_EQ(showing(), "second");
    clock->advance(100ms);
    EXPECT_EQ(showing(), QString());
}

TEST_F(ToastLayerTest, SitsBottomLeftInBothDirectionsAndClosesOnItsButton) {
    // The layer keeps to the left under right-to-left layout too, where a mirrored layout would
    // move it to the right.
    for (auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        root.setLayoutDirection(direction);
        mount();
        toasts().showErrorToast("The engine could not start: the port is taken by another program");
        spin();
        const QRect placed = layer->geometry();
        EXPECT_EQ(placed.left(), 16);
        // QRect's bottom is the last row inside the rectangle, so 1 is added to get the edge that
        // lies 16 pixels above the window's end.
        EXPECT_EQ(placed.bottom() + 1, root.height() - 16);
        // Follows the window's size.
        root.resize(600, 500);
        spin();
        EXPECT_EQ(layer->geometry().bottom() + 1, 500 - 16);
        EXPECT_EQ(layer->geometry().left(), 16);
        if (direction == Qt::RightToLeft) screenshot("toast_error_rtl");
        // Gives the next pass its own size instead of the 600 by 500 left here.
        root.resize(440, 720);

        auto* close = layer->current()->findChild<QAbstractButton*>("toastClose");
        EXPECT_FALSE(close->isVisible());
        // The enter event is sent by hand, so the close button's appearance does not depend on
        // where the real pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(layer->current(), &enter);
        EXPECT_TRUE(close->isVisible());
        close->click();
        EXPECT_EQ(showing(), QString());
        // Cleared before the next mount, which builds the new layer before it lets go of the old
        // one; otherwise two would briefly share the window.
        layer.reset();
    }
}

TEST_F(ToastLayerTest, ToastsInTheDarkThemeAreDrawnInItsColours) {
    applyTheme(ThemeBrightness::dark);
    mount();
    // Most of the card, grabbed as drawn, is the kind's fill.
    const auto drawnIn = [&](const QColor& fill) {
        spin();
        const QImage card = layer->current()->grab().toImage();
        int filled = 0;
        for (int y = 0; y < card.height(); ++y)
            for (int x = 0; x < card.width(); ++x) filled += test::near(card.pixelColor(x, y), fill, 8);
        // A majority is enough, because text, icons and corners are drawn in other colours.
        return filled * 2 > card.width() * card.height();
    };
    toasts().showSuccessToast("Profile saved successfully");
    EXPECT_TRUE(drawnIn(AppliedTheme::current().success()));
    screenshot("toast_success_dark");
    toasts().showErrorToast("Missing WARP config");
    EXPECT_TRUE(drawnIn(AppliedTheme::current().scheme.error));
    screenshot("toast_error_dark");
}

// Each kind is filled with its colour of the theme in place, and its ink
// (the close cross too) is the colour the theme names for text on it: the
// primary blue with white, the scheme's error pair, and green.
TEST_F(ToastLayerTest, EachKindTakesItsColoursFromTheThemeInPlace) {
    mount();
    // Black mode runs with dark brightness and so expects the same toast colours as dark.
    for (auto [brightness, mode] : {std::pair{ThemeBrightness::light, AppThemeMode::light},
                                    std::pair{ThemeBrightness::dark, AppThemeMode::dark},
                                    std::pair{ThemeBrightness::dark, AppThemeMode::black}}) {
        // The layer stays mounted through these changes, so colours fixed at its creation would
        // fail from the second pass on.
        applyTheme(brightness, mode);
        const bool dark = brightness == ThemeBrightness::dark;
        // The error pair of the scheme the theme generates.
        const QColor errorFill = dark ? QColor(0xF2A6A6) : QColor(0xB21A1A);
        const QColor errorInk = dark ? QColor(0x590D0D) : QColor(Qt::white);
        const std::tuple<AlertType, QColor, QColor> kinds[] = {
            {AlertType::info, QColor(0x3B7DDD), QColor(Qt::white)},
            {AlertType::error, errorFill, errorInk},
            {AlertType::success, dark ? QColor(0x8BD88E) : QColor(0x2E7D32), dark ? QColor(0x00390A) : QColor(Qt::white)},
        };
        for (const auto& [type, fill, ink] : kinds) {
            EXPECT_EQ(ToastCard::colorsOf(type).fill.rgba(), fill.rgba()) << int(mode) << " " << int(type);
            EXPECT_EQ(ToastCard::colorsOf(type).ink.rgba(), ink.rgba()) << int(mode) << " " << int(type);
            // Keeps each text colour readable on its fill if the expected values are ever changed.
            EXPECT_GE(test::contrastRatio(fill, ink), 4.0) << int(mode) << " " << int(type);
        }
        toasts().showErrorToast("Missing WARP config");
        spin();
        auto* close = layer->current()->findChild<QAbstractButton*>("toastClose");
        // Shown directly, without an enter event, as only its drawing matters here.
        close->show();
        // The ink must not come from a style sheet set on the button itself.
        EXPECT_TRUE(close->styleSheet().isEmpty());
        screenshot(QStringLiteral("toast_close_%1").arg(int(mode)));
        const QImage card = layer->current()->grab().toImage();
        // This box is in the coordinates of the button's parent and is used as is on the card's
        // image. That holds only while the button is a direct child of the card and the grab has
        // one image pixel per unit.
        const QRect box = close->geometry();
        int inked = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) inked += test::near(card.pixelColor(x, y), errorInk, 10);
        // The cross is thin and its smoothed edges blend with the fill, so a few pixels near the
        // ink colour are enough.
        EXPECT_GE(inked, 4) << int(mode);
        // Just inside the button's corner the fill must be exact, so the button paints no
        // background of its own.
        EXPECT_EQ(card.pixelColor(box.topLeft() + QPoint(1, 1)).rgb(), errorFill.rgb()) << int(mode);
        const auto* message = layer->current()->findChild<QLabel*>("toastMessage");
        EXPECT_EQ(message->palette().color(QPalette::WindowText).rgb(), errorInk.rgb()) << int(mode);
    }
}

TEST(NotificationType, NamesItselfAndMapsToTheOverlaysKind) {
    const std::tuple<NotificationType, const char*, AlertType> kinds[] = {
        {NotificationType::info, "NotificationType.info", AlertType::info},
        {NotificationType::error, "NotificationType.error", AlertType::error},
        {NotificationType::success, "NotificationType.success", AlertType::success},
    };
    // The text carries the type's name as a prefix, and each kind maps to the alert type of the
    // same name.
    for (const auto& [type, text, alert] : kinds) {
        EXPECT_EQ(toString(type), QString::fromLatin1(text));
        EXPECT_EQ(alertTypeOf(type), alert);
    }
}

}  // namespace
}  // namespace quillon
