// The main road without a screen: every real part in one process, driven
// the way the screens drive it.
#include "impostor_engine.hpp"
#include "main_road_rig.hpp"

#include "core/device/device_fingerprint_repository.hpp"
#include "core/preferences/general_preferences.hpp"
#include "features/auth/model/subscription_state.hpp"
#include "features/auth/notifier/auth_notifier.hpp"
#include "features/auth/notifier/subscription_notifier.hpp"
#include "features/connection/notifier/connection_notifier.hpp"
#include "features/profile/data/profile_repository.hpp"
#include "features/profile/notifier/active_profile.hpp"
#include "pelmarkcore/core_secret.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;

// Serves both to script or hold the service's answer and to count the requests that arrived.
const std::string kPreflight = "/api/v1/vpn/preflight/";

// Starts the rig before each test, lets the test drive the notifiers as the screens would, and
// scans the logs afterwards. Connection changes arrive through the event loop, so the helpers poll
// the present state while `seen` keeps the history.
class MainRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto started = rig.startUp();
        ASSERT_TRUE(started) << started.error().toStdString();
        // Connected after start-up, so `seen` holds changes from here on and not the state the
        // notifier began with.
        QObject::connect(&connection(), &Holder::changed, &connection(),
                         [this] { seen << statusName(); });
    }

    // Runs before the fixture is destroyed, while the rig's temporary home and the logs in it
    // still exist.
    void TearDown() override { expectLogsFreeOfSecrets(); }

    // Signed in through the browser, with the managed profile imported.
    void signIn() {
        const auto signedIn = rig.signInThroughBrowser();
        ASSERT_TRUE(signedIn) << signedIn.error().toStdString();
        // Kept now because a later refresh replaces the pair the service reports, and the old
        // tokens must stay out of the logs too.
        issued.push_back(rig.service.tokens());
        auto& subscription = subscriptionNotifierProvider(rig.container());
        ASSERT_TRUE(spinUntil([&] { return subscription.state().is<SubscriptionReady>(); }))
            << subscription.state().toString().toStdString();
    }

    ConnectionNotifier& connection() { return connectionNotifierProvider(rig.container()); }
    AuthNotifier& auth() { return rig.get<AuthNotifier>(); }

    QString statusName() {
        const auto& state = connection().state();
        // Loading and error are ruled out first, so value() below has something to give.
        if (state.isLoading()) return QStringLiteral("loading");
        if (state.hasError()) return QStringLiteral("error");
        // Indexed by the position of the state's alternative, so the order here must follow the
        // order of the connection states: index 2 gives "connected".
        static const QString names[] = {"disconnected", "connecting", "connected", "disconnecting"};
        return names[state.value().member().index()];
    }
    bool reaches(const QString& name) {
        // Looks at the state only between turns of the event loop, so a brief state can slip past.
        // Check `seen` for those, as refusedConnect() does for "connecting".
        return spinUntil([&] { return statusName() == name; });
    }

    // The failure the connection ended with.
    std::optional<ConnectionFailure> failure() {
        const auto& state = connection().state();
        if (!state.hasError()) return std::nullopt;
        // An error of another type gives nullopt as well, the same as no error.
        if (const auto* f = state.error().as<ConnectionFailure>()) return *f;
        return std::nullopt;
    }

    bool startedByUser() { return Preferences::startedByUser().get(rig.container()).state(); }

    // Every secret the account service handed out, by name.
    std::vector<std::pair<std::string, QByteArray>> secrets() const {
        auto tokens = issued;
        // Adds the current pair to those saved at sign-in. After signIn() and one refresh that
        // makes two pairs, so 2 fixed entries plus 4 tokens; without a refresh the same pair is
        // simply listed twice.
        tokens.push_back(rig.service.tokens());
        std::vector<std::pair<std::string, QByteArray>> out{
            {"subscription token",
             QByteArray::fromStdString(rig.service.account().subscriptionToken)},
            // Only the configuration carries the server's key.
            {"configuration text", QByteArray("00000000-0000-4000-8000-000000000000")},
        };
        for (const auto& t : tokens) {
            out.emplace_back("access token", QByteArray::fromStdString(t.access));
            out.emplace_back("refresh token", QByteArray::fromStdString(t.refresh));
        }
        return out;
    }

    // No log of the program holds a secret.
    void expectLogsFreeOfSecrets() {
        for (const auto& path : {rig.appLog(), rig.boxLog(), rig.hostLog()}) {
            // Without a working engine there is no box log to expect, and the emptiness check
            // below would fail.
            if (!engineStarts && path == rig.boxLog()) continue;
            const QByteArray log = MainRoadRig::read(path);
            // An empty or missing log would hold no secret either, so the search below proves
            // something only when there is text.
            EXPECT_FALSE(log.isEmpty()) << path.toStdString();
            for (const auto& [name, secret] : secrets())
                EXPECT_FALSE(log.contains(secret)) << name << " in " << path.toStdString();
        }
    }

    // The press ended refused before the tunnel: the alert it showed.
    ShownAlert refusedConnect() {
        // EXPECT is used throughout because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(reaches(QStringLiteral("error"))) << statusName().toStdString();
        EXPECT_TRUE(seen.contains(QStringLiteral("connecting")));
        // Together with "connecting" above, this places the refusal after the press was taken up
        // and before the host was asked to start.
        EXPECT_TRUE(rig.hostStarts().empty());
        EXPECT_TRUE(rig.network.startRequests().isEmpty());
        EXPECT_FALSE(startedByUser());
        EXPECT_EQ(rig.dialogs->alerts.size(), 1u);
        // Calling back() on an empty vector is undefined, so a missing alert becomes an empty one
        // and the caller's comparisons fail normally.
        return rig.dialogs->alerts.empty() ? ShownAlert{} : rig.dialogs->alerts.back();
    }

    // Declared before `rig` and so destroyed after it: a state change during the rig's teardown
    // can still append here.
    QStringList seen;
    std::vector<AccountService::Tokens> issued;
    bool engineStarts = true;
    MainRoadRig rig;
};

// Another program held the engine's port before the program started.
class HeldEnginePortTest : public MainRoadTest {
protected:
    // Tells the log check to leave out the box log.
    HeldEnginePortTest() { engineStarts = false; }
    // Built after the base class with its rig, but before SetUp() calls startUp(), where the
    // engine service is initialised. The port is therefore taken by the time the application turns
    // to it.
    ImpostorEngine impostor{17078, ImpostorEngine::Proof::None};
};

TEST_F(MainRoadTest, SignsInThroughTheCallbackLinkAndImportsTheManagedProfile) {
    signIn();
    const auto tokens = rig.service.tokens();
    // The e-mail arrives later than the signed-in state itself, so the state alone is not enough
    // to wait for.
    ASSERT_TRUE(spinUntil([&] {
        const auto* in = auth().state().as<AuthSignedIn>();
        return in && in->email;
    }));
    const auto* in = auth().state().as<AuthSignedIn>();
    EXPECT_EQ(in->token, QString::fromStdString(tokens.access));
    EXPECT_EQ(in->email, QStringLiteral("user@example.com"));
    EXPECT_EQ(await(rig.credentials->read(QStringLiteral("quillon.auth.refresh"))).value(),
              QString::fromStdString(tokens.refresh));

    // The managed configuration came with the application's user agent and,
    // once the sign-in has settled, is the one stored profile, active.
    const auto downloads = rig.service.requests("/get_server");
    ASSERT_FALSE(downloads.empty());
    EXPECT_TRUE(downloads.back().header("User-Agent").starts_with("PelmarkNext/"));
    await(subscriptionNotifierProvider(rig.container()).recheck());  // joins the e-mail's refresh
    // The optional tells "nothing emitted yet" apart from an emitted failure or an empty list.
    std::optional<Result<std::vector<ProfileEntity>>> stored;
    auto listening = profileRepositoryProvider(rig.container())
                         .repository()
                         .watchAll()
                         .listen([&](const auto& list) { stored = list; });
    ASSERT_TRUE(spinUntil([&] { return stored.has_value(); }));
    ASSERT_TRUE(*stored);
    ASSERT_EQ((*stored)->size(), 1u);
    const auto* managed = (*stored)->front().as<RemoteProfileEntity>();
    ASSERT_TRUE(managed);
    EXPECT_TRUE(managed->active);
    EXPECT_EQ(managed->url, rig.managedConfigUrl());
    const auto active = await(activeProfileProvider(rig.container()).future());
    // Two layers: the load succeeded, and there is an active profile in it.
    ASSERT_TRUE(active && *active);
    EXPECT_EQ(**active, (*stored)->front());
    EXPECT_TRUE(MainRoadRig::read(rig.appLog()).contains("Pelmark-core setup done"));
}

TEST_F(MainRoadTest, TheToggleConnectsAndDisconnectsTheManagedProfile) {
    signIn();
    ASSERT_TRUE(reaches(QStringLiteral("disconnected")));
    // Drops the changes from sign-in, so that index 0 below is the first state after the press.
    seen.clear();
    // Sign-in has already downloaded the configuration, so the connect is measured as a
    // difference: 2 before means 3 after.
    const auto imports = rig.service.requests("/get_server").size();

    await(connection().toggleConnection());
    ASSERT_TRUE(reaches(QStringLiteral("connected"))) << seen.join(' ').toStdString();
    EXPECT_EQ(seen.indexOf(QStringLiteral("connecting")), 0) << seen.join(' ').toStdString();
    EXPECT_TRUE(startedByUser());
    // The connect imported the managed configuration again and asked the
    // service whether this device may connect.
    EXPECT_EQ(rig.service.requests("/get_server").size(), imports + 1);
    const auto checks = rig.service.requests(kPreflight);
    ASSERT_EQ(checks.size(), 1u);
    const QString device = await(rig.get<DeviceFingerprintRepository>().getOrCreate()).value();
    EXPECT_EQ(checks.front().json().value("device_id", ""), device.toStdString());

    // The tunnel got the configuration as written to current-config.json,
    // stamped with this device.
    const QByteArray config = MainRoadRig::read(rig.workingFile("current-config.json"));
    ASSERT_FALSE(config.isEmpty());
    ASSERT_EQ(rig.hostStarts().size(), 1u);
    ASSERT_EQ(rig.network.startRequests().size(), 1);
    const auto options = rig.network.startRequests().front().options;
    // The exact count makes an option added or dropped on the way to the tunnel show up here.
    EXPECT_EQ(options.size(), 7);
    EXPECT_EQ(options.value("configContent").toString().toUtf8(), config);
    EXPECT_EQ(options.value("deviceId").toString(), device);
    // Stays empty when no outbound has the tag, so a missing outbound shows up as a mismatch with
    // the device id.
    std::string stamped;
    const auto tunnel = nlohmann::json::parse(config.toStdString());
    for (const auto& outbound : tunnel["outbounds"])
        if (outbound.value("tag", "") == "quillon-main") stamped = outbound.value("device_id", "");
    EXPECT_EQ(stamped, device.toStdString());
    EXPECT_TRUE(rig.dialogs->alerts.empty());

    seen.clear();
    await(connection().toggleConnection());
    ASSERT_TRUE(reaches(QStringLiteral("disconnected"))) << seen.join(' ').toStdString();
    // `seen` was cleared before the second press, so its front is the first state that press
    // caused.
    EXPECT_EQ(seen.front(), QStringLiteral("disconnecting"));
    EXPECT_EQ(rig.network.stopRequests(), 1);
    EXPECT_FALSE(startedByUser());
    EXPECT_TRUE(rig.dialogs->alerts.empty());
}

TEST_F(MainRoadTest, ADeviceLimitEndsTheConnectWithTheServiceMessage) {
    signIn();
    ASSERT_TRUE(reaches(QStringLiteral("disconnected")));
    rig.service.script("POST", kPreflight,
                       Answer::json(403, {{"detail", "Device limit reached: 3 of 3"}}));

    await(connection().toggleConnection());
    const ShownAlert alert = refusedConnect();
    EXPECT_EQ(alert.title, QStringLiteral(u"Лимит устройств исчерпан"));
    EXPECT_EQ(alert.body, QStringLiteral("Device limit reached: 3 of 3"));
    // The failure keeps a code in front of the service's text, while the alert body above is the
    // text alone, without "device_limit_exceeded:".
    EXPECT_EQ(failure(), ConnectionFailure(BackgroundCoreNotAvailable{QStringLiteral(
                             "device_limit_exceeded:Device limit reached: 3 of 3")}));
    // A 403 leaves the user signed in, unlike the 401 in the next test.
    EXPECT_TRUE(auth().state().is<AuthSignedIn>());
}

TEST_F(MainRoadTest, AnExpiredSessionEndsTheSignInBeforeTheAlert) {
    signIn();
    ASSERT_TRUE(reaches(QStringLiteral("disconnected")));
    // Refused again after the tokens were refreshed.
    rig.service.script("POST", kPreflight, Answer::json(401, {{"detail", "Session expired"}}));
    std::optional<bool> signedOutDuringAlert;
    // Sampled while the alert is open, which a check after the connect could not tell. The
    // optional stays empty if no alert came, and that fails the comparison with true as well.
    rig.dialogs->whileShown = [&] { signedOutDuringAlert = auth().state().is<AuthSignedOut>(); };

    await(connection().toggleConnection());
    const ShownAlert alert = refusedConnect();
    EXPECT_EQ(alert.title, QStringLiteral(u"Сессия истекла"));
    EXPECT_EQ(alert.body, QStringLiteral("Session expired"));
    EXPECT_EQ(signedOutDuringAlert, true);
    EXPECT_EQ(failure(), ConnectionFailure(BackgroundCoreNotAvailable{
                             QStringLiteral("auth_session_expired:Session expired")}));
    // The sequence is preflight refused, one refresh, preflight refused again: one refresh request
    // and two preflights, with no further retry.
    EXPECT_EQ(rig.service.requests("/api/v1/auth/refresh/").size(), 1u);
    EXPECT_EQ(rig.service.requests(kPreflight).size(), 2u);

    const auto* out = auth().state().as<AuthSignedOut>();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->message, QStringLiteral("Session expired"));
    // value() unwraps the read itself; what must be empty is the stored token inside it.
    EXPECT_FALSE(await(rig.credentials->read(QStringLiteral("quillon.auth.access"))).value());
    auto& active = activeProfileProvider(rig.container());
    // The profile is withdrawn some time after the sign-out, hence the wait for a loaded value
    // that holds no profile.
    EXPECT_TRUE(spinUntil([&] { return active.state().hasValue() && !active.state().value(); }));
}

TEST_F(MainRoadTest, AnEngineThatRefusesTheConfigurationEndsTheConnectWithItsText) {
    signIn();
    ASSERT_TRUE(reaches(QStringLiteral("disconnected")));
    // The engine refuses the tunnel configuration, not the import before it.
    rig.service.hold(kPreflight);
    await(connection().toggleConnection());
    ASSERT_TRUE(spinUntil([&] { return !rig.service.requests(kPreflight).empty(); }));
    const auto refused = rig.failNextEngineCall("Parse", "outbound quillon-main: no such server");
    ASSERT_TRUE(refused) << refused.error().toStdString();
    rig.service.release(kPreflight);

    const ShownAlert alert = refusedConnect();
    EXPECT_TRUE(alert.body.contains(QStringLiteral("outbound quillon-main: no such server")))
        << alert.body.toStdString();
    const auto f = failure();
    ASSERT_TRUE(f && f->is<UnexpectedConnectionFailure>());
    EXPECT_TRUE(f->toString().contains(QStringLiteral("outbound quillon-main: no such server")));
    EXPECT_EQ(rig.get<PelmarkCoreService>().status(), CoreStatus(CoreStopped{}));
}

TEST_F(HeldEnginePortTest, TheProgramOnThePortGetsNoSecretNorAConfiguration) {
    // If the port could not be taken, the real engine might start and the checks below would mean
    // nothing.
    ASSERT_TRUE(impostor.listening());
    // Start-up went on past its engine step, which logged why.
    const QByteArray appLog = MainRoadRig::read(rig.appLog());
    EXPECT_TRUE(appLog.contains("is not the engine this app set up")) << appLog.toStdString();
    EXPECT_EQ(rig.get<PelmarkCoreService>().status(), CoreStatus(CoreStopped{}));

    // The managed configuration comes, and the engine would check it: the
    // import fails instead of handing it over.
    const auto signedIn = rig.signInThroughBrowser();
    ASSERT_TRUE(signedIn) << signedIn.error().toStdString();
    auto& subscription = subscriptionNotifierProvider(rig.container());
    ASSERT_TRUE(spinUntil([&] { return subscription.state().is<SubscriptionError>(); }))
        << subscription.state().toString().toStdString();
    // Shows that the configuration did arrive, so the error comes from the step after the
    // download.
    EXPECT_FALSE(rig.service.requests("/get_server").empty());

    // It was asked hello and nothing else.
    const auto calls = impostor.calls();
    // With no calls recorded the loop would pass without checking anything.
    ASSERT_FALSE(calls.empty());
    for (const auto& call : calls) {
        EXPECT_EQ(call.method, "/hello.Hello/SayHello");
        EXPECT_EQ(call.metadata.count("x-core-secret"), 0u);
        // Searches the raw payload, so the secret would be found in whichever field it was sent.
        EXPECT_EQ(call.payload.find(CoreSecret::value()), std::string::npos);
        for (const auto& [name, secret] : secrets())
            EXPECT_EQ(call.payload.find(secret.toStdString()), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace quillon::test
