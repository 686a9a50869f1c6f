#include "app/core/haptic/recorded_impacts.hpp"
#include "app/core/preferences/preferences_fixture.hpp"
#include "core/haptic/haptic_service.hpp"
#include "core/router/dialog/dialog_notifier.hpp"

namespace quillon::test {
namespace {

// The root navigator, noting each alert and answering the consent as told.
struct RecordedDialogs : DialogPresenter {
    QCoro::Task<> showAlert(std::optional<QString> title, QString body) override {
        alerts.emplace_back(std::move(title), std::move(body));
        co_return;
    }
    QCoro::Task<bool> showWarpLicense() override { co_return agree; }
    std::vector<std::pair<std::optional<QString>, QString>> alerts;
    // Read at each call, so a test can change the answer between two requests.
    bool agree = true;
};

using ShellServicesTest = PreferencesFixture;

TEST_F(ShellServicesTest, HapticFeedbackFollowsTheSetting) {
    auto impacts = std::make_shared<RecordedImpacts>();
    // Overridden before the first get, so the service is built on the recorder.
    container.overrideWith<HapticService>(
        [impacts](Container& c) { return std::make_unique<HapticService>(c, impacts); });
    auto& haptics = container.get<HapticService>();

    await(haptics.lightImpact());
    await(haptics.mediumImpact());
    await(haptics.heavyImpact());
    EXPECT_EQ(impacts->impacts,
              (std::vector{HapticImpact::light, HapticImpact::medium, HapticImpact::heavy}));

    await(HapticService::hapticFeedback().get(container).update(false));
    EXPECT_EQ(stored("haptic_feedback"), platform::StoredValue(false));
    await(haptics.heavyImpact());
    // Still the three impacts from before: the fourth request was dropped while the setting is
    // off.
    EXPECT_EQ(impacts->impacts.size(), 3u);
}

TEST_F(ShellServicesTest, TheDesktopWithoutFeedbackTakesEveryRequestQuietly) {
    auto& haptics = container.get<HapticService>();
    // The service is not overridden here; an unchanged record count shows that no request logged
    // anything.
    const auto before = logs.records().size();
    await(haptics.lightImpact());
    await(haptics.mediumImpact());
    await(haptics.heavyImpact());
    EXPECT_EQ(logs.records().size(), before);
}

TEST_F(ShellServicesTest, DialogsOpenOnlyOnceTheRootViewIsThere) {
    auto& dialogs = container.get<DialogNotifier>();
    // Before the root view: nothing opens, and the consent is not given.
    await(dialogs.showCustomAlertFromErr({"Connection failed", "timeout"}));
    EXPECT_FALSE(await(dialogs.showWarpLicense()));

    auto presenter = std::make_shared<RecordedDialogs>();
    dialogs.setPresenter(presenter);
    await(dialogs.showCustomAlertFromErr({"Connection failed", "timeout"}));
    await(dialogs.showCustomAlertFromErr({"Unexpected error", std::nullopt}));
    // With a detail, the message becomes the title and the detail the body; without one, the
    // message is the body and there is no title. The alert asked for before the presenter was set
    // is not made up for later.
    EXPECT_EQ(presenter->alerts,
              (std::vector<std::pair<std::optional<QString>, QString>>{
                  {"Connection failed", "timeout"}, {std::nullopt, "Unexpected error"}}));
    EXPECT_TRUE(await(dialogs.showWarpLicense()));
    presenter->agree = false;
    EXPECT_FALSE(await(dialogs.showWarpLicense()));
}

}  // namespace
}  // namespace quillon::test
