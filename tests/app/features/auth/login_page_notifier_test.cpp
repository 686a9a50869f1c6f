// The sign-in screen's attempt with the desktop's opener program in place.
#include "features/auth/notifier/login_page_notifier.hpp"
#include "account_fixture.hpp"
#include "app/core/utils/fake_task_clock.hpp"
#include "support/fake_opener.hpp"
#include "core/utils/url_opener.hpp"

#include <QUrlQuery>

namespace quillon {
namespace {

using namespace std::chrono_literals;

class LoginPageNotifierTest : public test::AccountFixture {
protected:
    LoginPageNotifierTest() {
        container.overrideWith<UrlOpener>([this](Container& c) {
            return std::make_unique<ProcessUrlOpener>(c, opener.program());
        });
        container.overrideWith<LoginPageNotifier>(
            [this](Container& c) { return std::make_unique<LoginPageNotifier>(c, clock); });
    }
    LoginPageNotifier& page() { return container.get<LoginPageNotifier>(); }
    QString pendingState() { return stored(AuthStorage::pendingStateKey).value_or(QString()); }
    // Presses the button and waits until the opener runs with the page.
    void press(qsizetype opened) {
        page().openSignInPage();
        ASSERT_TRUE(test::spinUntil([&] { return opener.links().size() == opened; }));
    }

    test::FakeOpener opener;
    std::shared_ptr<test::FakeTaskClock> clock = std::make_shared<test::FakeTaskClock>();
};

TEST_F(LoginPageNotifierTest, TheAttemptLastsUntilTheOpenerHasReported) {
    loadedAuth();
    press(1);
    const QString state = pendingState();
    EXPECT_EQ(QUrlQuery(QUrl(opener.links()[0])).queryItemValue(QStringLiteral("state")), state);

    // A double click, or a second press while a cold browser starts: the
    // page that is opening keeps its state value.
    page().openSignInPage();
    page().openSignInPage();
    EXPECT_EQ(pendingState(), state);
    EXPECT_TRUE(page().state().opening);

    // No browser on this desktop.
    opener.exitWith(3);
    ASSERT_TRUE(test::spinUntil([&] { return !page().state().opening; }));
    EXPECT_EQ(page().state().localError, QStringLiteral(u"Не удалось открыть браузер"));
    EXPECT_EQ(opener.links().size(), 1);

    // The next press clears the error and opens a new page.
    opener.exitWith(0);
    page().openSignInPage();
    EXPECT_EQ(page().state(), (LoginPageState{true, std::nullopt}));
    ASSERT_TRUE(test::spinUntil([&] { return !page().state().opening; }));
    EXPECT_EQ(page().state().localError, std::nullopt);
    EXPECT_EQ(opener.links().size(), 2);
    EXPECT_NE(pendingState(), state);
}

// An opener that runs the browser in the foreground ends only when the
// browser does: the button is free again once the opener has not failed for
// a few seconds, and a failure after that still shows.
TEST_F(LoginPageNotifierTest, AnOpenerThatKeepsRunningFreesTheButtonAndALaterFailureShows) {
    loadedAuth();
    press(1);
    clock->advance(LoginPageNotifier::kOpenerGrace - 1ms);
    page().openSignInPage();
    EXPECT_TRUE(page().state().opening);
    clock->advance(1ms);
    EXPECT_EQ(page().state(), (LoginPageState{false, std::nullopt}));

    opener.exitWith(3);
    ASSERT_TRUE(test::spinUntil([&] { return page().state().localError.has_value(); }));
    EXPECT_EQ(page().state(), (LoginPageState{false, QStringLiteral(u"Не удалось открыть браузер")}));
    EXPECT_EQ(opener.links().size(), 1);
}

// The holder lives for the whole run: a sign-in that completed while the
// opener still ran, and the sign-out after it, leave a fresh screen that
// the old opener no longer speaks for.
TEST_F(LoginPageNotifierTest, ASignInAndASignOutStartTheScreenAfresh) {
    auto& a = loadedAuth();
    press(1);
    ASSERT_TRUE(page().state().opening);
    const QUrl callback(QString::fromStdString(service.callbackLink(pendingState().toStdString())));
    ASSERT_TRUE(test::await(a.completeBrowserSignIn(callback)));
    EXPECT_EQ(page().state(), LoginPageState{});
    test::await(a.signOut());
    ASSERT_TRUE(a.state().is<AuthSignedOut>());

    opener.exitWith(3);
    ASSERT_TRUE(test::spinUntil([&] { return opener.ended() == 1; }));
    clock->advance(LoginPageNotifier::kOpenerGrace);
    EXPECT_EQ(page().state(), LoginPageState{});
    opener.hold();
    press(2);
    EXPECT_EQ(page().state(), (LoginPageState{true, std::nullopt}));
    opener.exitWith(0);
    EXPECT_TRUE(test::spinUntil([&] { return !page().state().opening; }));
}

}  // namespace
}  // namespace quillon
