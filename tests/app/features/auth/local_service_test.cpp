// The local account service that `scripts/run` starts behaves like a service:
// sessions outlive its restart and each other, and the site's pages that
// the app opens answer with a page.
#include "account_service.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace quillon::test {
namespace {

// Speaks plain HTTP to the service, for the browser as well as the app, so the tests judge
// sessions only by statuses and tokens.
struct SiteVisitor {
    explicit SiteVisitor(int port) : client("127.0.0.1", port) {}
    // The sign-in form sent: the token pair of the link on the answer.
    AccountService::Tokens signIn(const std::string& state) {
        // The body is sent as written, so the callback and email are percent-encoded by hand;
        // `state` is not encoded and must need no escaping, as with "s1".
        const auto answer = client.Post(
            "/login", "cb=quillon%3A%2F%2Fauth&state=" + state + "&email=u%40example.com&code=1",
            "application/x-www-form-urlencoded");
        EXPECT_TRUE(answer && answer->status == 200);
        // EXPECT_TRUE does not stop the function, so a missing answer must leave before it is
        // dereferenced.
        if (!answer) return {};
        const std::string link = AccountService::linkOnPage(answer->body);
        httplib::Params query;
        // Only the part after the question mark is parsed: a link ending in `?token=a&refresh=b`
        // gives the pair {a, b}.
        httplib::detail::parse_query_text(link.substr(link.find('?') + 1), query);
        return {query.find("token")->second, query.find("refresh")->second};
    }
    // Returns 0 when no answer came at all, which no HTTP status can be confused with.
    int me(const std::string& access) {
        const auto answer = client.Get("/api/v1/auth/me/", {{"Authorization", "Bearer " + access}});
        return answer ? answer->status : 0;
    }
    // Returns a whole new pair, since a refresh replaces both tokens; no answer and a refusal both
    // give nullopt.
    std::optional<AccountService::Tokens> refresh(const std::string& refresh) {
        const auto answer = client.Post("/api/v1/auth/refresh/",
                                        nlohmann::json{{"refresh", refresh}}.dump(), "application/json");
        if (!answer || answer->status != 200) return std::nullopt;
        const auto body = nlohmann::json::parse(answer->body);
        return AccountService::Tokens{body["access"].get<std::string>(), body["refresh"].get<std::string>()};
    }
    void logout(const std::string& refresh) {
        client.Post("/api/v1/auth/logout/", nlohmann::json{{"refresh", refresh}}.dump(), "application/json");
    }
    httplib::Client client;
};

TEST(LocalAccountService, SessionsOutliveARestartAndEachOther) {
    QTemporaryDir dir;
    const std::string state = dir.filePath("account-service.json").toStdString();
    int port = 0;
    AccountService::Tokens app, second;
    std::string subscription;
    {
        // Port 0 lets the system pick a free one. The block ends this service before the next one
        // binds the same port.
        AccountService service(0, state);
        port = service.port();
        SiteVisitor browser(port);
        app = browser.signIn("s1");
        // The browser's back and the form sent again, or a second sign-in.
        second = browser.signIn("s1");
        EXPECT_NE(app.access, second.access);
        EXPECT_EQ(browser.me(app.access), 200);
        EXPECT_EQ(browser.me(second.access), 200);
        subscription = service.account().subscriptionToken;
    }
    // Tokens are in it: the user's alone.
    EXPECT_EQ(QFile::permissions(dir.filePath("account-service.json")) & 0x0077, 0);

    AccountService restarted(port, state);
    EXPECT_EQ(restarted.account().subscriptionToken, subscription);
    EXPECT_EQ(restarted.account().email, "u@example.com");
    SiteVisitor browser(port);
    EXPECT_EQ(browser.me(app.access), 200);
    // Renewing retires the old pair, access and refresh token alike, but leaves the second session
    // untouched.
    const auto renewed = browser.refresh(app.refresh);
    ASSERT_TRUE(renewed);
    EXPECT_EQ(browser.me(renewed->access), 200);
    EXPECT_EQ(browser.me(app.access), 401);
    EXPECT_FALSE(browser.refresh(app.refresh));
    EXPECT_EQ(browser.me(second.access), 200);
    // Given only the refresh token, the logout also ends the access token of that session, and of
    // no other.
    browser.logout(second.refresh);
    EXPECT_EQ(browser.me(second.access), 401);
    EXPECT_EQ(browser.me(renewed->access), 200);

    // Reads the file while `restarted` still runs, hence a port of its own. The renewal and the
    // logout must therefore have been saved as they happened, not at shutdown.
    AccountService again(0, state);
    SiteVisitor later(again.port());
    EXPECT_EQ(later.me(renewed->access), 200);
    EXPECT_EQ(later.me(second.access), 401);
}

TEST(LocalAccountService, TheSitesPagesAnswerWithAPage) {
    AccountService service;
    httplib::Client browser("127.0.0.1", service.port());
    for (const char* path : {"/", "/billing", "/legal/terms", "/legal/privacy", "/legal/data-collection",
                             "/legal/license"}) {
        const auto answer = browser.Get(path);
        // Stops the test on a missing answer, because the checks after it dereference it.
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, 200) << path;
        EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html; charset=utf-8") << path;
        EXPECT_NE(answer->body.find("<h1>"), std::string::npos) << path;
    }
    // An unknown path must fail, or a service answering everything with one page would pass the
    // loop above.
    const auto missing = browser.Get("/nothing-here");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

}  // namespace
}  // namespace quillon::test
