#include "../account_fixture.hpp"
#include "features/app/widget/interim_frame.hpp"
#include "features/auth/widget/login_page.hpp"
#include "features/auth/widget/login_page_texts.hpp"
#include "features/auth/widget/no_subscription_page.hpp"
#include "features/auth/widget/no_subscription_page_texts.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>

#include <QCoroTimer>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;

class Browser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

void saveShot(QWidget& w, const QString& name) {
    QDir().mkpath(QStringLiteral(QUILLON_SCREENSHOT_DIR));
    w.grab().save(QStringLiteral(QUILLON_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
}

// Writes take a while, as a keyring's do: the browser opens after them.
class SlowStore : public platform::MemoryCredentialStore {
public:
    QCoro::Task<platform::CredentialResult<void>> write(const QString& key,
                                                        const QString& value) override {
        co_await QCoro::sleepFor(30ms);
        co_return co_await MemoryCredentialStore::write(key, value);
    }
};

class AccountScreensTest : public AccountFixture {
protected:
    std::shared_ptr<platform::CredentialStore> store() override {
        return slowWrites ? std::shared_ptr<platform::CredentialStore>(slow) : credentials;
    }
    bool slowWrites = true;
    std::shared_ptr<SlowStore> slow = std::make_shared<SlowStore>();
    AccountScreensTest() { QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open"); }
    ~AccountScreensTest() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
    Browser browser;
};

TEST_F(AccountScreensTest, SignInOpensTheBrowserOnceAndAFailedCallbackReturnsWithItsMessage) {
    loadedAuth();
    InterimFrame frame(container);
    frame.resize(440, 720);
    frame.show();
    ASSERT_TRUE(spinUntil([&] { return frame.location() == "/login"; }));
    auto* button = frame.findChild<QPushButton*>("loginButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), login_page_texts::signIn);
    saveShot(frame, "login_page");

    button->click();
    EXPECT_EQ(button->text(), login_page_texts::opening);
    EXPECT_FALSE(button->isEnabled());
    QMetaObject::invokeMethod(button, "clicked");  // a second press while opening
    ASSERT_TRUE(spinUntil([&] { return button->isEnabled(); }));
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(button->text(), login_page_texts::signIn);

    // A callback whose state is not the pending one.
    QUrl callback(QStringLiteral("quillon://auth/auth/callback"));
    callback.setPath(QStringLiteral("/auth/callback"));
    callback.setQuery(QStringLiteral("token=t&refresh=r&state=wrong"));
    frame.go(callback);
    ASSERT_TRUE(spinUntil([&] { return frame.location() == "/login"; }));
    auto* error = frame.findChild<QLabel*>("loginError");
    ASSERT_TRUE(spinUntil([&] { return error && error->isVisible(); }));
    EXPECT_EQ(error->text(), QStringLiteral(u"Сессия устарела. Войдите ещё раз."));
    saveShot(frame, "login_page_error");
}

TEST_F(AccountScreensTest, TheNoSubscriptionScreenShowsTheAccount) {
    slowWrites = false;
    signedIn();
    NoSubscriptionPage page(container);
    page.resize(440, 720);
    page.show();
    auto* account = page.findChild<QLabel*>("accountLine");
    ASSERT_TRUE(spinUntil([&] { return account->isVisible(); }));
    EXPECT_TRUE(account->text().startsWith(no_subscription_page_texts::accountPrefix));
    EXPECT_FALSE(page.findChild<QLabel*>("lastActiveLine")->isVisible());
    saveShot(page, "no_subscription_page");
}

}  // namespace
}  // namespace quillon::test

#include "account_screens_test.moc"
