#include "app/core/theme/shell_view_fixture.hpp"
#include "app/core/utils/fake_task_clock.hpp"
#include "core/notification/in_app_notification_controller.hpp"
#include "core/notification/toast_layer.hpp"

#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace quillon {
namespace {

using namespace std::chrono_literals;
using test::spin;

class ToastLayerTest : public test::ShellViewFixture {
protected:
    ToastLayer& mount() {
        layer = std::make_unique<ToastLayer>(container, &root, clock);
        root.show();
        return *layer;
    }
    InAppNotificationController& toasts() { return container.get<InAppNotificationController>(); }
    QString showing() {
        spin();
        auto* card = layer->current();
        return card && card->isVisible() ? card->findChild<QLabel*>("toastMessage")->text() : QString();
    }

    std::shared_ptr<test::FakeTaskClock> clock = std::make_shared<test::FakeTaskClock>();
    std::unique_ptr<ToastLayer> layer;
};

TEST_F(ToastLayerTest, ToastsBeforeTheLayerAreDroppedQuietly) {
    EXPECT_EQ(toasts().showErrorToast("Pelmark-core setup failed"), std::nullopt);
    mount();
    EXPECT_EQ(showing(), QString());
    EXPECT_TRUE(toasts().showSuccessToast("Profile saved successfully"));
    EXPECT_EQ(showing(), "Profile saved successfully");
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
    clock->advance(4900ms);
    EXPECT_EQ(showing(), "Missing WARP config");
    clock->advance(100ms);
    EXPECT_EQ(showing(), QString());

    toasts().showErrorToast("first");
    clock->advance(4s);
    toasts().showSuccessToast("second");
    const auto cards = layer->findChildren<ToastCard*>();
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
    for (auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        root.setLayoutDirection(direction);
        mount();
        toasts().showErrorToast("The engine could not start: the port is taken by another program");
        spin();
        const QRect placed = layer->geometry();
        EXPECT_EQ(placed.left(), ToastLayer::kMargin);
        EXPECT_EQ(placed.bottom() + 1, root.height() - ToastLayer::kMargin);
        // Follows the window's size.
        root.resize(600, 500);
        spin();
        EXPECT_EQ(layer->geometry().bottom() + 1, 500 - ToastLayer::kMargin);
        EXPECT_EQ(layer->geometry().left(), ToastLayer::kMargin);
        if (direction == Qt::RightToLeft) screenshot("toast_error_rtl");
        root.resize(440, 720);

        auto* close = layer->current()->findChild<QToolButton*>("toastClose");
        EXPECT_FALSE(close->isVisible());
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(layer->current(), &enter);
        EXPECT_TRUE(close->isVisible());
        close->click();
        EXPECT_EQ(showing(), QString());
        layer.reset();
    }
}

TEST_F(ToastLayerTest, ToastsInTheDarkTheme) {
    applyTheme(ThemeBrightness::dark);
    mount();
    toasts().showSuccessToast("Profile saved successfully");
    screenshot("toast_success_dark");
    toasts().showErrorToast("Missing WARP config");
    screenshot("toast_error_dark");
}

}  // namespace
}  // namespace quillon
