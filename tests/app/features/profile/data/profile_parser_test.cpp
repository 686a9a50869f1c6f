// Subscription download and parsing: the request, link-line expansion,
// headers from the response and the content, names, subscription
// information, update options and the profile override.
#include "features/profile/data/profile_parser.hpp"
#include "app/features/profile/profile_fixture.hpp"
#include "core/http_client/http_error.hpp"
#include "features/profile/data/profile_data_mapper.hpp"
#include "features/profile/model/profile_failure.hpp"
#include "support/freed_memory.hpp"

#include <QThread>

#include <atomic>

namespace quillon {
namespace {

using test::HttpTestServer;

// Runs the parser from the fixture's container against a local HTTP server. Every import uses the
// id "p1" and its temporary file, so a test can look at that file after the call.
class ProfileParserTest : public test::ProfileFixture {
protected:
    ProfileParser& parser() { return profileParserProvider(container); }
    QString temp() { return paths().tempFile(QStringLiteral("p1")); }

    // Reports a failed import but still returns, with an empty companion, because a helper that
    // returns a value cannot use ASSERT. The checks that follow in the test may then fail too.
    ProfileEntriesCompanion addRemote(const QString& url, std::optional<UserOverride> o = {}) {
        auto result = test::await(parser().addRemote(QStringLiteral("p1"), temp(), url, o));
        EXPECT_TRUE(result) << result.error().toString().toStdString();
        return result.value_or(ProfileEntriesCompanion{});
    }
    ProfileFailure addRemoteFails(const QString& url) {
        auto result =
            test::await(parser().addRemote(QStringLiteral("p1"), temp(), url, std::nullopt));
        EXPECT_FALSE(result);
        const auto* failure = result ? nullptr : result.error().as<ProfileFailure>();
        return failure ? *failure : ProfileFailure(ProfileInvalidConfigFailure{});
    }
};

// Builds an override from the parts a case cares about. The defaults leave updates enabled and set
// no interval or flag, so the headers decide.
UserOverride userOverride(std::optional<QString> name, bool disable = false,
                          std::optional<qint64> interval = {}, std::optional<bool> warp = {},
                          std::optional<bool> fragment = {}) {
    return UserOverride{
        UserOverride::currentVersion, std::move(name), disable, interval, warp, fragment};
}

// A stored remote profile with just an address, headers and an override. The other optional fields
// stay empty, so what parse() fills in comes from these three.
RemoteProfileEntity remote(const QString& url, nlohmann::json headers = nlohmann::json::object(),
                           std::optional<UserOverride> o = {}) {
    return RemoteProfileEntity{
        QStringLiteral("id"), true,         QString(),          url,          DateTime(),
        std::nullopt,         std::nullopt, std::move(headers), std::nullopt, o};
}

TEST_F(ProfileParserTest, DownloadsWithTheFingerprintAndStoresTheSubscription) {
    HttpTestServer server([](const httplib::Request&, httplib::Response& res) {
        // The "base64:" prefix marks an encoded title. The import has to strip it and decode the
        // rest to get "Work".
        res.set_header("profile-title", "base64:" + QByteArray("Work").toBase64().toStdString());
        res.set_header("subscription-userinfo",
                       "upload=10; download=20; total=300; expire=1800000000");
        res.set_header("profile-web-page-url", "https://panel.example.com/me");
        // Not a web address, so the entry must end up without a support link instead of failing
        // the import.
        res.set_header("support-url", "not a link");
        res.set_header("x-other", "dropped");
        // Lines that start with # carry headers inside the content. Neither of these two is in the
        // response, so the interval and the warp override below can only come from here.
        res.set_content("#profile-update-interval: 12\n#enable-warp: true\n{}", "text/plain");
    });
    const auto entry = addRemote(server.url(QStringLiteral("/sub?token=secret")));

    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    // The request has to identify the device and the client, since a server may choose its answer
    // by them.
    EXPECT_EQ(QString::fromStdString(seen[0].header("X-Device-Fingerprint")), fingerprint());
    EXPECT_EQ(seen[0].header("User-Agent"), kAgent);

    EXPECT_EQ(entry.name.value(), QStringLiteral("Work"));
    EXPECT_TRUE(entry.active.value());
    EXPECT_EQ(entry.url.value(), server.url(QStringLiteral("/sub?token=secret")));
    EXPECT_EQ(entry.updateInterval.value(), std::optional<Duration>(std::chrono::hours(12)));
    EXPECT_EQ(entry.upload.value(), std::optional<qint64>(10));
    EXPECT_EQ(entry.total.value(), std::optional<qint64>(300));
    // The header counts in seconds and the entry in microseconds. LL keeps the product from
    // overflowing a 32-bit int.
    EXPECT_EQ(entry.expire.value()->microsecondsSinceEpoch(), 1800000000LL * 1000000);
    EXPECT_EQ(entry.webPageUrl.value(),
              std::optional(QStringLiteral("https://panel.example.com/me")));
    EXPECT_EQ(entry.supportUrl.value(), std::nullopt);
    // The single enable-warp line switches on both warp and warp2, each with its mode.
    EXPECT_EQ(
        entry.profileOverride.value(),
        std::optional(QStringLiteral(R"({"warp":{"enable":true,"mode":"warp_over_proxy"},)"
                                     R"("warp2":{"enable":true,"mode":"warp_over_proxy"}})")));
    const auto headers = nlohmann::json::parse(entry.populatedHeaders.value()->toStdString());
    // Only known headers are stored. The interval is kept as the text "12", although the entry
    // also holds it as 12 hours.
    EXPECT_FALSE(headers.contains("x-other"));
    EXPECT_EQ(headers["profile-update-interval"], "12");
    EXPECT_TRUE(ownerOnly(temp()));
}

TEST_F(ProfileParserTest, AsksForTheXrayVariantWhenTheOptionIsOn) {
    HttpTestServer server([](const httplib::Request& req, httplib::Response& res) {
        // The subscription contains a link line back to the same server, so one import makes two
        // requests. The port is taken from the request because the handler is written before the
        // server has an address.
        res.set_content(req.path == "/sub" ? "{}\n" + std::string("http://127.0.0.1:") +
                                                 std::to_string(req.local_port) + "/part"
                                           : "part",
                        "text/plain");
    });
    test::await(ConfigOptions::useXrayCoreWhenPossible().get(container).update(true));
    addRemote(server.url(QStringLiteral("/sub")));
    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 2u);
    // The link line's request must carry the same agent and fingerprint as the first one, not the
    // HTTP client's defaults.
    for (const auto& s : seen) {
        EXPECT_EQ(s.header("User-Agent"),
                  "PelmarkNextX/2.5.7 (linux) like ClashMeta v2ray sing-box");
        EXPECT_EQ(QString::fromStdString(s.header("X-Device-Fingerprint")), fingerprint());
    }
}

TEST_F(ProfileParserTest, ExpandsLinkLinesInPlaceKeepingEverythingElse) {
    HttpTestServer server([](const httplib::Request& req, httplib::Response& res) {
        if (req.path == "/a") return res.set_content("  line A\n", "text/plain");
        if (req.path == "/b") return res.set_content("line B", "text/plain");
        res.status = 404;
    });
    const QString a = server.url(QStringLiteral("/a"));
    const QString b = server.url(QStringLiteral("/b"));
    const QString missing = server.url(QStringLiteral("/missing"));
    // Indented YAML must keep its indentation; CRLF lines lose only the CR,
    // and a link line is requested without it.
    writeFile(temp(), ("proxies:\r\n  - name: x\r\n    port: 1\n" + a + "\r\n" + missing + "\n   " +
                       b + "\n" + b)
                          .toUtf8());
    auto& client = container.get<HttpClientProvider>().client();
    test::await(
        ProfileParser::expandRemoteLinesInParallel(CancelToken(), client, container, temp()));

    // A fetched text is trimmed before it replaces its line, so "  line A" loses its indentation.
    // The 404 leaves an empty line, which keeps the later lines in place, and the indented address
    // is not treated as a link.
    EXPECT_EQ(contentOf(temp()),
              ("proxies:\n  - name: x\n    port: 1\nline A\n\n   " + b + "\nline B").toUtf8());
    QStringList targets;
    for (const auto& s : server.seen()) targets << QString::fromStdString(s.target);
    // The downloads run in parallel and arrive in any order, so they are sorted before comparing.
    // /b appears once because only its unindented line is fetched.
    targets.sort();
    EXPECT_EQ(targets, (QStringList{"/a", "/b", "/missing"}));
    // Each link line's download stays beside the file, readable by its owner only.
    EXPECT_EQ(contentOf(temp() + ".3"), "  line A\n");
    EXPECT_EQ(contentOf(temp() + ".6"), "line B");
    EXPECT_TRUE(ownerOnly(temp() + ".3"));
    EXPECT_TRUE(ownerOnly(temp()));
}

TEST_F(ProfileParserTest, ExpansionDropsAByteOrderMarkAndRefusesWhatIsNotUtf8) {
    auto& client = container.get<HttpClientProvider>().client();
    // Rewrites the file on each call, so no case sees what an earlier one left. A refusal leaves
    // through test::await as a FailureException.
    auto expand = [&](const QByteArray& content) {
        writeFile(temp(), content);
        test::await(
            ProfileParser::expandRemoteLinesInParallel(CancelToken(), client, container, temp()));
        return contentOf(temp());
    };
    // The mark has to go, or the first line would not start with # and its header would be missed.
    EXPECT_EQ(expand("\xEF\xBB\xBF#profile-title: A\r\nvless://x"), "#profile-title: A\nvless://x");
    // Valid text beyond ASCII must come through byte for byte, including its final line break.
    const QByteArray text = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBF\n";
    EXPECT_EQ(expand(text), text);
    for (const char* bad : {"\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                            "\xF8\x88\x80\x80\x80", "ab\xE2\x82", "\xC3\xA9\xC3"}) {
        bool refused = false;
        try {
            // The bad bytes follow a good line, so the check has to cover the whole content and
            // not just its start.
            expand(QByteArray("line\n") + bad);
        } catch (const FailureException&) {
            refused = true;
        }
        EXPECT_TRUE(refused) << QByteArray(bad).toHex().toStdString();
    }
}

TEST_F(ProfileParserTest, FetchesLinkLinesWithExactlyFourWorkersInLineOrder) {
    // Atomic because the server runs its handler on several threads at once.
    std::atomic<int> inFlight = 0, most = 0;
    HttpTestServer server([&](const httplib::Request& req, httplib::Response& res) {
        const int now = ++inFlight;
        // Raises the maximum without a lock. A failed exchange reloads seen with the current
        // value, so the loop ends when the value is stored or another thread has already stored
        // one at least as high.
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        const int n = std::stoi(req.path.substr(1));
        // Later lines answer sooner, so order comes only from the slots.
        QThread::msleep(static_cast<unsigned long>(20 * (12 - n)));
        // Counted down before the answer is sent. Otherwise a worker could start its next request
        // while the old one still counted, and the maximum could pass the number of workers.
        --inFlight;
        res.set_content("got " + std::to_string(n), "text/plain");
    });
    QStringList lines, expected;
    for (int i = 0; i < 12; ++i) {
        lines << server.url(QStringLiteral("/%1").arg(i));
        expected << QStringLiteral("got %1").arg(i);
    }
    writeFile(temp(), lines.join(QLatin1Char('\n')).toUtf8());
    auto& client = container.get<HttpClientProvider>().client();
    test::await(
        ProfileParser::expandRemoteLinesInParallel(CancelToken(), client, container, temp()));
    EXPECT_EQ(QString::fromUtf8(contentOf(temp())), expected.join(QLatin1Char('\n')));
    // Twelve lines are more than the workers can take at once, so an exact match shows both that
    // the limit holds and that all workers are used.
    EXPECT_EQ(most.load(), ProfileParser::linkWorkers);
}

TEST_F(ProfileParserTest, TheContainerGoingWhileLinkLinesWaitEndsTheExpansionQuietly) {
    // Overwrites freed memory, so a worker that still read the destroyed container would fail
    // visibly instead of finding its old contents.
    test::FreedMemoryScribbled scribbled;
    HttpTestServer server([](const httplib::Request&, httplib::Response& res) {
        res.set_content("got", "text/plain");
    });
    const QByteArray content = (server.url(QStringLiteral("/a")) + QLatin1Char('\n') +
                                server.url(QStringLiteral("/b")))
                                   .toUtf8();
    writeFile(temp(), content);
    // A container of its own, because the fixture's must outlive the test.
    auto other = std::make_unique<Container>(Environment::dev);
    prepare(*other);
    // Every worker now waits for the device's data, read off the UI thread.
    auto expansion = ProfileParser::expandRemoteLinesInParallel(
        CancelToken(), other->get<HttpClientProvider>().client(), *other, temp());
    // Destroyed between the start of the expansion and the wait for its end, while the expansion
    // still holds references to the container and its client.
    other.reset();
    test::await(std::move(expansion));
    // The workers stop before any request goes out, and the file keeps its link lines instead of
    // being rewritten with empty results.
    EXPECT_TRUE(server.seen().empty());
    EXPECT_EQ(contentOf(temp()), content);
}

TEST_F(ProfileParserTest, DownloadFailuresBecomeProfileFailures) {
    HttpTestServer server(
        [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    const auto failure = addRemoteFails(server.url(QStringLiteral("/gone?token=secret")));
    const auto* unexpected = failure.as<ProfileUnexpectedFailure>();
    ASSERT_TRUE(unexpected);
    // The HTTP error is kept inside the profile failure, so callers can still read the status.
    ASSERT_TRUE(unexpected->error && unexpected->error->as<HttpError>());
    EXPECT_EQ(unexpected->error->as<HttpError>()->status(), 404);
    // The address carries a token in its query, and the failure's text may end up in logs or on
    // screen.
    EXPECT_FALSE(failure.toString().contains(QStringLiteral("secret")));

    // A title that is not Base64 fails the parse after the download.
    HttpTestServer badTitle([](const httplib::Request&, httplib::Response& res) {
        // The percent sign is not in the Base64 alphabet, so decoding fails although the download
        // itself succeeded.
        res.set_header("profile-title", "base64:%%%");
        res.set_content("{}", "text/plain");
    });
    EXPECT_TRUE(addRemoteFails(badTitle.url()).is<ProfileUnexpectedFailure>());
}

// Headers as the server sent them: a repeated one is a list of its texts, and
// an empty one still takes part in the merge with the content's lines.
TEST_F(ProfileParserTest, RepeatedAndEmptyResponseHeadersReachTheImportAsSent) {
    HttpTestServer server([](const httplib::Request&, httplib::Response& res) {
        res.set_header("subscription-userinfo", "upload=1; download=2");
        // httplib's set_header adds a second header of the same name here rather than replacing
        // the first.
        res.set_header("subscription-userinfo", "total=3");
        res.set_header("profile-title", "");
        res.set_content("#profile-title: From the file\n#support-url: https://s.example\n{}",
                        "text/plain");
    });
    const auto entry = addRemote(server.url(QStringLiteral("/my-sub")));
    const auto headers = nlohmann::json::parse(entry.populatedHeaders.value()->toStdString());
    EXPECT_EQ(headers["subscription-userinfo"],
              nlohmann::json({"upload=1; download=2", "total=3"}));
    // The empty title from the response still wins over the one in the content, and is dropped
    // only after the merge. With no title left, the name comes from the address: "my-sub".
    EXPECT_FALSE(headers.contains("profile-title"));
    EXPECT_EQ(headers["support-url"], "https://s.example");
    // A list is no single text: it gives no subscription information.
    EXPECT_EQ(entry.upload.value(), std::nullopt);
    EXPECT_EQ(entry.name.value(), QStringLiteral("my-sub"));
}

TEST_F(ProfileParserTest, UpdateDownloadsTheStoredAddressAndKeepsTheRowIdentity) {
    HttpTestServer server([](const httplib::Request&, httplib::Response& res) {
        res.set_header("profile-title", "New");
        res.set_content("{}", "text/plain");
    });
    auto stored =
        remote(server.url(QStringLiteral("/sub")),
               nlohmann::json{{"profile-title", "Old"}, {"support-url", "https://s.example"}});
    // An interval from an earlier download. The new response has none, so it must not survive the
    // update.
    stored.options = ProfileOptions{std::chrono::hours(3)};
    auto result = test::await(parser().updateRemote(stored, temp()));
    ASSERT_TRUE(result);
    // A field that is not present is left alone when the row is written, so the update cannot
    // change the row's id, its active state or its address.
    EXPECT_FALSE(result->id.present());
    EXPECT_FALSE(result->active.present());
    EXPECT_FALSE(result->url.present());
    EXPECT_EQ(result->name.value(), QStringLiteral("New"));
    EXPECT_EQ(result->updateInterval.value(), std::nullopt);  // the new headers give none
    // The headers are replaced as a whole: the stored support-url is gone, not merged with the new
    // title.
    EXPECT_EQ(result->populatedHeaders.value(),
              std::optional(QStringLiteral(R"({"profile-title":"New"})")));
}

TEST_F(ProfileParserTest, LocalContentIsExpandedAndNamedByItsProtocol) {
    HttpTestServer server([](const httplib::Request&, httplib::Response& res) {
        res.set_content("vless://uuid@host:443#My%20Node", "text/plain");
    });
    const QByteArray content =
        ("#enable-fragment: true\n" + server.url(QStringLiteral("/n"))).toUtf8();
    // The same content goes to the file as well as into the call, because the link lines are
    // expanded in the file.
    writeFile(temp(), content);
    auto result = test::await(
        parser().addLocal(QString::fromUtf8(content), QStringLiteral("p1"), temp(), std::nullopt));
    ASSERT_TRUE(result) << result.error().toString().toStdString();
    // The label stands only in the downloaded line, so the name has to be read after the
    // expansion. Percent escapes are decoded.
    EXPECT_EQ(result->name.value(), QStringLiteral("My Node"));
    EXPECT_FALSE(result->url.present());
    EXPECT_EQ(result->profileOverride.value(),
              std::optional(QStringLiteral(R"({"tls-tricks":{"enable-fragment":true}})")));

    // A file that cannot be read fails without saying anything of it.
    auto missing =
        test::await(parser().addLocal(QStringLiteral("x"), QStringLiteral("p2"),
                                      paths().tempFile(QStringLiteral("p2")), std::nullopt));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), Failure(ProfileFailure(ProfileUnexpectedFailure{})));
}

// Merges the headers of a response with those in the content's first lines. The response wins,
// names are matched in lower case, and unknown or empty headers are dropped.
TEST(ProfileParserHeaders, ResponseWinsAndOnlyTheFirstTenContentLinesCount) {
    const nlohmann::json response{{"profile-title", "From response"}, {"x-unknown", "a"}};
    struct Case {
        const char* what;
        QString content;
        // nullopt is content without a response, as for a local profile.
        std::optional<nlohmann::json> response;
        nlohmann::json expected;
    };
    // The header stands on the tenth line, the last one read. Putting "0\n" in front moves it to
    // the eleventh, where it is ignored.
    const QString tenth = QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n#support-url: late");
    // Both # and // introduce a header line, and spaces round the name and value are trimmed.
    // Among content lines the later one wins, so enable-warp ends as "true". Content that is
    // Base64 as a whole is decoded before its lines are read.
    const std::vector<Case> cases{
        {"response first", "#profile-title: Other", response, {{"profile-title", "From response"}}},
        {"content alone", "#profile-title: Other\r\n", std::nullopt, {{"profile-title", "Other"}}},
        {"slashes and case",
         "// Subscription-Userinfo : upload=1",
         std::nullopt,
         {{"subscription-userinfo", "upload=1"}}},
        {"later line wins",
         "#enable-warp: false\n#enable-warp: true",
         std::nullopt,
         {{"enable-warp", "true"}}},
        {"tenth line read", tenth, std::nullopt, {{"support-url", "late"}}},
        {"eleventh line not", "0\n" + tenth, std::nullopt, nlohmann::json::object()},
        {"empty and unknown dropped", "#profile-title:\n#x-other: 1\n# no colon", std::nullopt,
         nlohmann::json::object()},
        {"base64 content",
         QString::fromLatin1(QByteArray("#profile-title: X\nvless://a").toBase64()),
         std::nullopt,
         {{"profile-title", "X"}}},
        {"repeated response header kept as a list",
         "",
         nlohmann::json{{"profile-title", {"a", "b"}}},
         {{"profile-title", {"a", "b"}}}},
    };
    for (const auto& c : cases) {
        auto headers = ProfileParser::populateHeaders(c.content, c.response);
        // ASSERT, because the next line dereferences the result.
        ASSERT_TRUE(headers) << c.what;
        EXPECT_EQ(*headers, c.expected) << c.what;
        // Downloads are read from their UTF-8 bytes, to the same effect.
        auto ofUtf8 = ProfileParser::populateHeadersOfUtf8(c.content.toUtf8(), c.response);
        ASSERT_TRUE(ofUtf8) << c.what;
        EXPECT_EQ(*ofUtf8, c.expected) << c.what << " (UTF-8)";
    }
}

TEST(ProfileParserParse, NamesAProfileByTheFirstRuleThatGivesOne) {
    const auto b64 = [](const char* s) {
        return "base64:" + QByteArray(s).toBase64().toStdString();
    };
    struct Case {
        QString url;
        nlohmann::json headers;
        std::optional<QString> overrideName;
        QString expected;
    };
    // Without a better source the name is the last part of the path without its extension. The
    // query is ignored, so this gives "sub".
    const QString u = QStringLiteral("https://h.example/path/sub.yaml?x=1");
    // The order is: the user's name, the title, the file name in content-disposition, the
    // address's fragment, the path, then "Remote Profile". A title given as a list is not a text
    // and is passed over, and so is an empty file name. A fragment is used as written, with %20
    // kept. An encoded title of blanks still counts as a title, so it ends at "Remote Profile" and
    // not at "sub".
    const std::vector<Case> cases{
        {u, {{"profile-title", "T"}}, QStringLiteral("Quillon"), "Quillon"},
        {u, {{"profile-title", b64("Work")}}, std::nullopt, "Work"},
        {u, {{"profile-title", "  Spaced  "}}, std::nullopt, "Spaced"},
        {u,
         {{"profile-title", {"a", "b"}},
          {"content-disposition", R"(attachment; filename="f.yaml")"}},
         std::nullopt,
         "f.yaml"},
        {u, {{"content-disposition", R"(attachment; filename="")"}}, std::nullopt, "sub"},
        {QStringLiteral("https://h.example/x#My%20VPN"), {}, std::nullopt, "My%20VPN"},
        {u, {}, QString(), "sub"},
        {QStringLiteral("https://h.example/a.txt"), {}, std::nullopt, "a"},
        {QStringLiteral("https://h.example/"), {}, std::nullopt, "Remote Profile"},
        {u, {{"profile-title", b64("   ")}}, std::nullopt, "Remote Profile"},
    };
    for (const auto& c : cases) {
        std::optional<UserOverride> o;
        if (c.overrideName) o = userOverride(c.overrideName);
        auto parsed = ProfileParser::parse(remote(c.url, c.headers, o), QString());
        ASSERT_TRUE(parsed) << c.expected.toStdString();
        EXPECT_EQ(parsed->name(), c.expected);
    }
}

TEST(ProfileParserParse, ReadsTheSubscriptionInformation) {
    // What a missing limit on time is stored as, so that code using the entry can compare dates
    // without a special case.
    const auto far = DateTime::fromSecondsSinceEpoch(ProfileParser::unlimitedExpireSeconds);
    struct Case {
        const char* value;
        std::optional<SubscriptionInfo> expected;
    };
    // A total or expire that is 0 or empty means unlimited. Numbers may have an exponent, so 1.5e3
    // is 1500, and a value ends at a second equals sign, so "2=9" is 2. If total and expire are
    // absent, or upload is no number, there is no subscription information, but the parse
    // succeeds.
    const std::vector<Case> cases{
        {"upload=10; download=20; total=0; expire=0",
         SubscriptionInfo{10, 20, ProfileParser::unlimitedTotal, far, {}, {}}},
        {"upload=1.5e3; download=2; total=; expire=",
         SubscriptionInfo{1500, 2, ProfileParser::unlimitedTotal, far, {}, {}}},
        {" upload = 1 ; download=2=9; total=3; expire=4",
         SubscriptionInfo{1, 2, 3, DateTime::fromSecondsSinceEpoch(4), {}, {}}},
        {"upload=1; download=2", std::nullopt},
        {"upload=x; download=2; total=3; expire=4", std::nullopt},
    };
    for (const auto& c : cases) {
        auto parsed = ProfileParser::parse(
            remote(QStringLiteral("https://h.example/s"), {{"subscription-userinfo", c.value}}),
            QString());
        ASSERT_TRUE(parsed) << c.value;
        EXPECT_EQ(parsed->as<RemoteProfileEntity>()->subInfo, c.expected) << c.value;
    }
    // These fail the whole parse instead of just dropping the information: a trailing semicolon,
    // which leaves an empty part at the end, and expire values that are too large.
    for (const char* bad :
         {"upload=1; download=2; total=3; expire=4;", "upload=1; download=2; total=3; expire=1e300",
          "upload=1; download=2; total=3; expire=8640000000001"}) {
        auto parsed = ProfileParser::parse(
            remote(QStringLiteral("https://h.example/s"), {{"subscription-userinfo", bad}}),
            QString());
        ASSERT_FALSE(parsed) << bad;
        EXPECT_TRUE(parsed.error().as<ProfileFailure>()->is<ProfileUnexpectedFailure>());
    }
}

TEST(ProfileParserParse, UpdateOptionsAndOverrideFollowHeadersAndUserOverride) {
    struct Case {
        const char* what;
        nlohmann::json headers;
        UserOverride o;
        std::optional<Duration> interval;
        QString profileOverride;
    };
    using std::chrono::hours;
    // Disabling updates beats both intervals, 5 and 12. Otherwise the user's interval comes first,
    // with 0 counting as not set, so the header's 12 applies. A header of -2 is passed on
    // unchecked, and only a lower-case "true" switches a feature on. With no feature on, the
    // override is "{}", not empty.
    const std::vector<Case> cases{
        {"disabled wins",
         {{"profile-update-interval", "12"}},
         userOverride({}, true, 5),
         std::nullopt,
         "{}"},
        {"override interval 0 falls back",
         {{"profile-update-interval", "12"}},
         userOverride({}, false, 0),
         hours(12),
         "{}"},
        {"override interval",
         {{"profile-update-interval", "12"}},
         userOverride({}, false, 1),
         hours(1),
         "{}"},
        {"negative header taken as is",
         {{"profile-update-interval", "-2"}},
         UserOverride{},
         hours(-2),
         "{}"},
        {"capitalised true adds nothing",
         {{"enable-warp", "True"}, {"enable-fragment", "TRUE"}},
         UserOverride{},
         std::nullopt,
         "{}"},
        {"override flags",
         {},
         userOverride({}, false, {}, true, true),
         std::nullopt,
         R"({"warp":{"enable":true,"mode":"warp_over_proxy"},"warp2":{"enable":true,"mode":"warp_over_proxy"},)"
         R"("tls-tricks":{"enable-fragment":true}})"},
    };
    for (const auto& c : cases) {
        auto parsed = ProfileParser::parse(
            remote(QStringLiteral("https://h.example/s"), c.headers, c.o), QString());
        ASSERT_TRUE(parsed) << c.what;
        const auto& r = *parsed->as<RemoteProfileEntity>();
        // No options at all means no automatic update, so that case is compared as nullopt rather
        // than as an interval of 0.
        EXPECT_EQ(r.options ? std::optional(r.options->updateInterval) : std::nullopt, c.interval)
            << c.what;
        EXPECT_EQ(r.profileOverride, std::optional(c.profileOverride)) << c.what;
    }
    // The interval has to be a plain number. A unit behind it fails the whole parse instead of
    // falling back to no interval.
    auto bad = ProfileParser::parse(
        remote(QStringLiteral("https://h.example/s"), {{"profile-update-interval", "1h"}}),
        QString());
    EXPECT_FALSE(bad);
}

TEST(ProfileParserProtocol, NamesLocalContent) {
    const std::vector<std::pair<QString, QString>> cases{
        {"vmess://eyJhZGQiOiJ4In0=#Label", "VMess"},
        {"vless://id@h:1#My%20Node", "My Node"},
        {"vless://id@h:1#A%20-%3E%20B", "A"},
        {"trojan://p@h:1", "Trojan"},
        {"hy2://p@h:1#", "Hysteria2"},
        {"junk\nfoo://x\nss://abc@h:1#S\nvless://id@h:1", "S"},
        {"a\n[Interface]\nPrivateKey = x", "WireGuard"},
        {"{\"outbounds\":[]}", "Unknown"},
    };
    for (const auto& [content, expected] : cases)
        EXPECT_EQ(ProfileParser::protocol(content), expected) << content.toStdString();
}

}  // namespace
}  // namespace quillon
