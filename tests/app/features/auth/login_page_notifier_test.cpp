// The sign-in screen's attempt with the desktop's opener program in place.
#include "features/auth/notifier/login_page_notifier.hpp"
#include "account_fixture.hpp"
#include "support/fake_opener.hpp"
#include "core/utils/url_opener.hpp"

#include <QUrlQuery>

namespace quillon {
namespace {

class LoginPageNotifierTest : public test::AccountFixture {
protected:
    LoginPageNotifierTest() {
        container.overrideWith<UrlOpener>([this](Container& c) {
            return std::make_unique<ProcessUrlOpener>(c, opener.program());
        });
    }
    LoginPageNotifier& page() { return container.get<LoginPageNotifier>(); }
    QString pendingState() { return stored(AuthStorage::pendingStateKey).value_or(QString()); }

    test::FakeOpener opener;
};

TEST_F(LoginPageNotifierTest, TheAttemptLastsUntilTheOpenerHasReported) {
    loadedAuth();
    page().openSignInPage();
    ASSERT_TRUE(test::spinUntil([&] { return opener.links().size() == 1; }));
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

}  // namespace
}  // namespace quillon
