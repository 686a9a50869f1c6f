/*
 * Runs the app's update check against a local account service that answers from a script, then
 * compares the resulting state, the log, the request parameters and the stored preferences with
 * what each answer should give. A test scripts the release feed first, then awaits check() on the
 * notifier taken from the container. The running version is fixed at 1.2.3, so expectations such
 * as "1.2.4 is newer" depend on it. The last test needs no service and covers the parsing and
 * ordering of version strings by themselves.
 */
#include "app_account_service.hpp"
#include "app/core/app_info/fixed_app_info.hpp"
#include "app/core/preferences/preferences_fixture.hpp"
#include "core/app_info/app_info.hpp"
#include "core/http_client/http_client_provider.hpp"
#include "core/model/format_error.hpp"
#include "core/utils/semantic_version.hpp"
#include "features/app_update/notifier/app_update_notifier.hpp"
#include "support/freed_memory.hpp"

namespace quillon {
namespace {

using nlohmann::json;
using test::AccountService;
using test::Answer;

using test::FixedAppInfo;

class AppUpdateTest : public test::PreferencesFixture {
protected:
    // The overrides and the service address are set here, before a test first asks the container
    // for the notifier. The members service and app are already built when this body runs.
    AppUpdateTest() {
        qputenv("QUILLON_API_BASE", QByteArray::fromStdString(service.apiBase()));
        container.overrideWith<AppInfo>(
            [this](Container& c) { return std::make_unique<FixedAppInfo>(c, app); });
        container.overrideWith<HttpClientProvider>([](Container& c) {
            HttpClientOptions options;
            // Without retry delays, failing answers such as the 500 case do not hold the test up
            // between attempts.
            options.retryDelays.clear();
            return std::make_unique<HttpClientProvider>(c, QStringLiteral("test"), options);
        });
    }
    AppUpdateNotifier& updates() { return container.get<AppUpdateNotifier>(); }
    // Earlier scripts are dropped first, so the next check sees this answer and not one left from
    // a previous call in the same test.
    void feed(Answer answer) {
        service.clearScripts();
        service.script("GET", std::string(AccountService::kApi) + "/releases/latest/",
                       std::move(answer));
    }
    void feedVersion(const std::string& version) {
        feed(Answer::json(200, {{"version", version}}));
    }

    AccountService service;
    AppInfoEntity app{QStringLiteral("Quillon"), QStringLiteral("1.2.3"), QStringLiteral("7"),
                      Release::general,          QStringLiteral("macos"), QStringLiteral("14"),
                      Environment::dev};
};

TEST_F(AppUpdateTest, ComparesTheFeedWithTheRunningVersion) {
    // Both error kinds expect an error state; they differ in whether that error wraps a cause.
    enum Kind { available, notAvailable, error, errorWithoutCause };
    struct Case {
        const char* name;
        Answer answer;
        Kind kind;
    };
    const auto version = [](const char* v) { return Answer::json(200, {{"version", v}}); };
    // 1.3.0-beta.1 counts as newer because the minor number decides before the pre-release part is
    // looked at, while 1.2.3-rc.1 ranks below 1.2.3 and +99 does not affect the order. The
    // malformed prerelease and published_at cases carry the newer 1.2.4, so they would be offered
    // if those fields were not checked.
    const Case cases[] = {
        {"newer patch", version("1.2.4"), available},
        {"newer pre-release", version("1.3.0-beta.1"), available},
        {"same", version("1.2.3"), notAvailable},
        {"same but build metadata", version("1.2.3+99"), notAvailable},
        {"older", version("1.2.2"), notAvailable},
        {"pre-release of the running one", version("1.2.3-rc.1"), notAvailable},
        {"JSON sent as text", Answer{200, R"({"version": "2.0.0"})", "text/plain", {}}, available},
        {"not a full semantic version", version("1.2"), error},
        {"version not text", Answer::json(200, {{"version", 124}}), error},
        {"prerelease not a bool", Answer::json(200, {{"version", "1.2.4"}, {"prerelease", "yes"}}),
         error},
        {"published_at not a date",
         Answer::json(200, {{"version", "1.2.4"}, {"published_at", "soon"}}), error},
        {"array", Answer::json(200, json::array({1})), error},
        {"server error", Answer::json(500, {{"detail", "down"}}), error},
        {"no release published", Answer::json(404, {{"detail", "Not found."}}), errorWithoutCause},
        {"empty answer", Answer{200, "", "application/json", {}}, errorWithoutCause},
        {"another success status", Answer::empty(204), errorWithoutCause},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        feed(c.answer);
        logs.clear();
        const AppUpdateState state = test::await(updates().check());
        // The state returned by the task and the one the notifier holds must agree, also after the
        // earlier cases have left their own state behind.
        EXPECT_EQ(updates().state(), state);
        switch (c.kind) {
            case available:
                EXPECT_TRUE(state.is<AppUpdateStateAvailable>()) << state.toString().toStdString();
                break;
            case notAvailable:
                EXPECT_TRUE(state.is<AppUpdateStateNotAvailable>())
                    << state.toString().toStdString();
                break;
            case error:
            case errorWithoutCause: {
                const auto* e = state.as<AppUpdateStateError>();
                // A failed assertion leaves the whole test, so the pointer is never dereferenced
                // when null, and the remaining cases do not run.
                ASSERT_TRUE(e) << state.toString().toStdString();
                EXPECT_EQ(e->error.wrappedError().has_value(), c.kind == error)
                    << e->error.toString().toStdString();
            }
        }
    }
}

TEST_F(AppUpdateTest, LogsWhatItFinds) {
    feed(Answer::json(404, {{"detail", "Not found."}}));
    test::await(updates().check());
    EXPECT_TRUE(
        logs.lines(LoggerLevel::info)
            .contains(QStringLiteral(
                "AppUpdateRepositoryImpl: update checker: no published release for macos/stable")));
    feedVersion("1.2");
    test::await(updates().check());
    EXPECT_TRUE(logs.lines(LoggerLevel::warning)
                    .contains(QStringLiteral("AppUpdateNotifier: error parsing versions")));
    feedVersion("1.2.3");
    test::await(updates().check());
    EXPECT_TRUE(
        logs.lines(LoggerLevel::info)
            .contains(QStringLiteral(
                "AppUpdateNotifier: already using latest version[1.2.3], remote: [1.2.3]")));
}

TEST_F(AppUpdateTest, AnIgnoredReleaseIsNotOfferedAgainButANewerOneIs) {
    ASSERT_TRUE(test::await(container.get<PreferencesStore>().future()));
    feed(Answer::json(200, {{"version", "1.2.4"},
                            {"build_number", 12},
                            {"url", "https://quillon.app/dl"},
                            {"published_at", "2025-05-01T10:00:00Z"}}));
    // Taken before any check, as the lower bound for the date given to the undated release at the
    // end.
    const DateTime before = DateTime::now();
    const AppUpdateState offered = test::await(updates().check());
    const auto* available = offered.as<AppUpdateStateAvailable>();
    ASSERT_TRUE(available);
    const RemoteVersionEntity release = available->versionInfo;
    // The feed sends neither a tag nor a prerelease field, and its build number is a JSON number:
    // the tag comes from the version with a "v" in front, 12 becomes text, and the missing flag
    // reads as false.
    EXPECT_EQ(release.releaseTag, QStringLiteral("v1.2.4"));
    EXPECT_EQ(release.buildNumber, QStringLiteral("12"));
    EXPECT_FALSE(release.preRelease);
    EXPECT_EQ(release.publishedAt, DateTime::parse(QStringLiteral("2025-05-01T10:00:00Z")));

    const auto seen = service.requests(std::string(AccountService::kApi) + "/releases/latest/");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().param("platform"), "macos");
    // The general release channel is sent to the service as "stable".
    EXPECT_EQ(seen.back().param("channel"), "stable");

    test::await(updates().ignoreRelease(release));
    EXPECT_EQ(updates().state(), AppUpdateState(AppUpdateStateIgnored{release}));
    EXPECT_EQ(stored(QStringLiteral("ignored_release_version")),
              platform::StoredValue(QStringLiteral("1.2.4")));
    // The feed still answers 1.2.4, so the changed outcome comes from the ignored version, which
    // is stored without the tag's "v".
    EXPECT_TRUE(test::await(updates().check()).is<AppUpdateStateIgnored>());

    feedVersion("1.2.5");
    const AppUpdateState next = test::await(updates().check());
    ASSERT_TRUE(next.is<AppUpdateStateAvailable>());
    // Without a publication date the release dates from the check.
    EXPECT_GE(next.as<AppUpdateStateAvailable>()->versionInfo.publishedAt, before);
}

TEST_F(AppUpdateTest, OtherReleaseChannelsDoNotAsk) {
    // Set before the first updates() call, so the notifier is created with this channel already in
    // place.
    app.release = Release::googlePlay;
    EXPECT_EQ(test::await(updates().check()), AppUpdateState(AppUpdateStateDisabled{}));
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(AppUpdateTest, TheContainerGoingWhileTheFeedIsAskedEndsTheCheckQuietly) {
    // Declared first, so it is in place before the container is destroyed and outlives the check.
    const test::FreedMemoryScribbled scribbled;
    feedVersion("1.2.4");
    // The task is kept instead of awaited so that the container goes while it is pending. After
    // the reset the test may use only this task, since the notifier belonged to the container.
    auto check = updates().check();
    ownedContainer.reset();
    EXPECT_TRUE(test::await(std::move(check)).is<AppUpdateStateError>());
}

TEST(SemanticVersionTest, PrecedenceAndForm) {
    const char* ascending[] = {"0.9.9",      "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
                               "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
                               "1.0.0",      "1.0.1",        "1.10.0",        "2.0.0"};
    // Comparing neighbours is enough for a consistent order: 12 entries give 11 pairs. Among them,
    // beta.2 < beta.11 shows that numeric parts compare as numbers, and alpha.1 < alpha.beta that
    // numbers rank below words.
    for (size_t i = 0; i + 1 < std::size(ascending); ++i)
        EXPECT_LT(SemanticVersion::parse(QString::fromLatin1(ascending[i])),
                  SemanticVersion::parse(QString::fromLatin1(ascending[i + 1])))
            << ascending[i] << " < " << ascending[i + 1];
    EXPECT_EQ(SemanticVersion::parse(QStringLiteral("1.0.0+a")),
              SemanticVersion::parse(QStringLiteral("1.0.0+b")));
    // Parsing is strict: no trimming, no "v" prefix, no leading zeros in numeric parts, and
    // nothing empty after "-" or "+".
    for (const char* bad :
         {"1.2", "1", "v1.2.3", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.3+", " 1.2.3", "1.2.x"})
        EXPECT_FALSE(SemanticVersion::tryParse(QString::fromLatin1(bad))) << bad;
    // Build metadata is ignored when comparing but must survive a round trip through text.
    EXPECT_EQ(SemanticVersion::parse(QStringLiteral("1.2.3-rc.1+b.5")).toString(),
              QStringLiteral("1.2.3-rc.1+b.5"));
}

}  // namespace
}  // namespace quillon
