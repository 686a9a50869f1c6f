/*
 * Runs the connection repository's connect, reconnect and disconnect on the core service, with a
 * scripted engine set-up, a local account service and a scripted consent dialog. A call is judged
 * by its result and by the traces it leaves: counted log lines, calls that reached the host's
 * messenger and requests the account service received. Together the tests pin an order: the
 * engine's set-up and the WARP consent come before the options are sent, then a managed profile is
 * checked with the account service, and the tunnel starts last. A step that fails must leave no
 * trace of the later ones. Two tests at the top need no engine.
 */
#include "app/pelmarkcore/core_service_fixture.hpp"
#include "app_account_service.hpp"
#include "core/directories/app_directories.hpp"
#include "core/utils/wakeup.hpp"
#include "credential_store/memory_credential_store.hpp"
#include "key_value_store/memory_key_value_store.hpp"
#include "features/auth/data/auth_storage.hpp"
#include "features/auth/notifier/auth_notifier.hpp"
#include "core/router/dialog/dialog_notifier.hpp"
#include "features/connection/data/connection_repository_impl.hpp"
#include "features/settings/data/config_option_repository.hpp"
#include "features/settings/notifier/warp_license_notifier.hpp"
#include "impostor_engine.hpp"
#include "pelmarkcore/core_link/core_interface_desktop.hpp"
#include "pelmarkcore/core_text_failure.hpp"
#include "support/freed_memory.hpp"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QUrlQuery>

namespace quillon {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// the type it prints, outside the test namespace. Without it a failed comparison would not show
// the status as text.
inline void PrintTo(const ConnectionStatus& status, std::ostream* os) {
    *os << status.toString().toStdString();
}
inline void PrintTo(const ConnectionFailure& failure, std::ostream* os) {
    *os << failure.toString().toStdString();
}
}  // namespace quillon

namespace quillon::test {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// Keep these two in step with the log calls they name: an expected count of zero also holds for a
// line whose wording has changed.
const QString kSetUpLine = QStringLiteral("Debug ConnectionRepositoryImpl: setting up singbox");
const QString kOptionsLine = QStringLiteral("Debug PelmarkCoreService: changing options");
const std::string kPreflight = std::string(AccountService::kApi) + "/vpn/preflight/";

// A subscription download the engine completes into a tunnel configuration.
const QByteArray kOutbounds = R"({
  "outbounds": [{"type": "vless", "tag": "safe", "server": "vl.example.net", "server_port": 443,
                 "uuid": "0f4c7a2e-5b8d-4e51-9a39-1c2d3e4f5a6b"}]
})";

// How the engine's set-up goes, as a test scripts it.
struct SetupScript {
    // Counts the failed set-ups too, since it is raised before the script decides the outcome.
    int calls = 0;
    int failures = 0;  // the next ones to fail
};

// The engine link to the stand-in, whose set-up can be made to fail.
class ScriptedEngine : public CoreInterfaceDesktop {
public:
    ScriptedEngine(int port, std::shared_ptr<SetupScript> script)
        : CoreInterfaceDesktop(port), m_script(std::move(script)) {}

    // A text returned here is the reason of a failed set-up. With failures at 1, the first call
    // returns the text and lowers it to 0, and the second goes through to the engine.
    QCoro::Task<QString> setup(Directories directories, bool debug) override {
        ++m_script->calls;
        if (m_script->failures > 0) {
            --m_script->failures;
            co_return QStringLiteral("the engine is busy");
        }
        auto run = CoreInterfaceDesktop::setup(std::move(directories), debug);
        co_return co_await std::move(run);
    }

private:
    // Shared with the fixture, so a test can still script and count set-ups after the engine has
    // been moved into the core service.
    std::shared_ptr<SetupScript> m_script;
};

// The root view's dialogs: answers the WARP question as told, counts it.
class Dialogs : public DialogPresenter {
public:
    QCoro::Task<> showAlert(std::optional<QString>, QString) override { co_return; }
    QCoro::Task<bool> showWarpLicense() override {
        // Counted before the wait, so a test can tell that the question is open while its answer
        // is still held back.
        ++warpQuestions;
        // The local copy keeps the wakeup alive while this coroutine is suspended on it. The reply
        // is read after the wait, so the presenter itself must still exist when the wakeup fires.
        if (const auto wait = answer) co_await *wait;
        co_return agree;
    }
    // When set, the answer waits for it.
    std::shared_ptr<Wakeup> answer;
    bool agree = false;
    int warpQuestions = 0;
};

// Active from the start, and named after its id, so a test can recognise by name which profile the
// host was asked to start.
RemoteProfileEntity remote(const QString& id, const QString& url) {
    RemoteProfileEntity profile;
    profile.id = id;
    profile.active = true;
    profile.name = "Remote " + id;
    profile.url = url;
    return profile;
}

// The override is JSON text that is merged into the options for this profile. Tests use it to
// switch WARP on and, cut off in the middle, to make the merge fail.
LocalProfileEntity local(const QString& id, std::optional<QString> override = std::nullopt) {
    LocalProfileEntity profile;
    profile.id = id;
    profile.active = true;
    profile.name = "Local " + id;
    profile.profileOverride = std::move(override);
    return profile;
}

// The connection failure a result ended with; fails the test otherwise.
ConnectionFailure connectionFailureOf(const Result<void>& result) {
    // ADD_FAILURE records the failure and carries on, so something still has to be returned. The
    // test has failed by then, even if the caller happens to expect MissingWarpLicense.
    if (result) {
        ADD_FAILURE() << "it succeeded";
        return MissingWarpLicense{};
    }
    const auto* failure = result.error().as<ConnectionFailure>();
    if (!failure) {
        ADD_FAILURE() << "not a connection failure: " << result.error().toString().toStdString();
        return MissingWarpLicense{};
    }
    return *failure;
}

// Keeps the result of `task` in `slot` once it ends.
QCoro::Task<> outcome(Fallible<void> task, std::optional<Result<void>>* slot) {
    *slot = co_await std::move(task);
}

// The repository over the real core service, the engine stand-in, the host
// program's channels and a local account service.
class ConnectionRepositoryTest : protected AppAccountService, public CoreServiceFixture {
protected:
    // The account service is the first base, so it is built before the core service fixture and
    // destroyed after it. The overrides are registered in the body, when the bases and this
    // class's own members already exist.
    ConnectionRepositoryTest()
        : authCredentials(std::make_shared<platform::MemoryCredentialStore>()) {
        // The port and the script are read through this when the service is built, not here. Each
        // engine built gets the same script, so its count runs on if the service is built again.
        container.overrideWith<PelmarkCoreService>([this](Container& c) {
            return std::make_unique<PelmarkCoreService>(
                c, std::make_unique<ScriptedEngine>(port, setups));
        });
        // The credential store is shared with the fixture and outlives an AuthStorage that is
        // built anew, while the key-value store is created empty with each one.
        container.overrideWith<AuthStorage>(
            [s = authCredentials](Container& c) {
                return std::make_unique<AuthStorage>(c, s, std::make_shared<platform::MemoryKeyValueStore>());
            });
        // ASSERT macros return from the function, which a constructor does not allow, hence
        // EXPECT.
        EXPECT_TRUE(await(container.get<AppDirectories>().future()));
        container.get<DialogNotifier>().setPresenter(dialogs);
    }

    ConnectionRepository& repository() { return connectionRepositoryProvider(container); }

    // The managed profile of the local account service.
    ProfileEntity managed(const QString& id = "m") {
        // Origin, path and token key together make the repository treat the profile as managed and
        // check it with the account service before the tunnel starts.
        return remote(id, QString::fromStdString(account.origin()) + "/get_server?token=t0k3n");
    }
    // Gives the profile a configuration file for the engine to complete.
    ProfileEntity withConfig(ProfileEntity profile) {
        // The file is named after the profile's id, so a later profile with the same id finds it
        // without being written again.
        writeConfig(profile.id() + ".json", kOutbounds);
        return profile;
    }

    // Through the browser sign-in, so it works again after a sign-out.
    void signIn() {
        auto& auth = container.get<AuthNotifier>();
        // The sign-in begins once loading has ended. An ASSERT that fails in this helper returns
        // from the helper alone; the calling test goes on and fails at its next expectations.
        ASSERT_TRUE(spinUntil([&] { return !auth.state().is<AuthLoading>(); }));
        // The state in the sign-in address belongs to this one attempt, and the callback link has
        // to bring the same value back, so it is read out of the address and passed on.
        const QString state =
            QUrlQuery(await(auth.beginBrowserSignIn())).queryItemValue(QStringLiteral("state"));
        const std::string link = account.callbackLink(state.toStdString());
        ASSERT_TRUE(await(auth.completeBrowserSignIn(QUrl(QString::fromStdString(link)))));
        ASSERT_TRUE(spinUntil([&] { return auth.state().is<AuthSignedIn>(); }));
    }

    qsizetype count(const QString& line) const { return logs.lines().count(line); }

    std::shared_ptr<platform::MemoryCredentialStore> authCredentials;
    std::shared_ptr<SetupScript> setups = std::make_shared<SetupScript>();
    std::shared_ptr<Dialogs> dialogs = std::make_shared<Dialogs>();
};

TEST(ManagedProfileTest, OnlyTheManagedEndpointWithATokenIsManaged) {
    const ServiceEndpoints endpoints{QUrl("https://api.example.com/api/v1"),
                                     QUrl("https://www.example.com"),
                                     QUrl("https://cfg.example.com")};
    // The rule the cases pin: the managed endpoint's scheme and host, in any letter case, the
    // exact path /get_server and a query key named token, whose value may be empty or missing. The
    // port does not count, so :8443 is still managed. A trailing slash, the key tokens and a host
    // with an unclosed bracket are not.
    const std::pair<const char*, bool> cases[] = {
        {"https://cfg.example.com/get_server?token=abc", true},
        {"https://cfg.example.com/get_server?token=", true},
        {"https://cfg.example.com/get_server?token", true},
        {"https://cfg.example.com/get_server?name=x&token=abc#top", true},
        {"https://cfg.example.com:8443/get_server?token=abc", true},
        {"HTTPS://CFG.Example.com/get_server?token=abc", true},
        {"https://cfg.example.com/get_server", false},
        {"https://cfg.example.com/get_server?tokens=abc", false},
        {"http://cfg.example.com/get_server?token=abc", false},
        {"https://other.example.com/get_server?token=abc", false},
        {"https://cfg.example.com/get_server/?token=abc", false},
        {"https://cfg.example.com/sub?token=abc", false},
        {"https://[cfg.example.com/get_server?token=abc", false},
    };
    for (const auto& [url, expected] : cases)
        EXPECT_EQ(ConnectionRepositoryImpl::isManagedQuillonProfile(remote("1", url), endpoints),
                  expected)
            << url;
    const LocalProfileEntity plain = local("2");
    EXPECT_FALSE(ConnectionRepositoryImpl::isManagedQuillonProfile(plain, endpoints));
}

// What a test puts in the repository's place.
class StubRepository : public ConnectionRepository {
public:
    using ConnectionRepository::ConnectionRepository;
    FallibleFlow<void> connect(ProfileEntity) override { co_return {}; }
    FallibleFlow<void> reconnect(ProfileEntity) override { co_return {}; }
    FallibleFlow<void> disconnect() override { co_return {}; }
    Stream<ConnectionStatus> watchConnectionStatus() override {
        // The sink is dropped and the subscription is empty, so a listener never hears a status.
        return Stream<ConnectionStatus>(
            [](StreamSink<ConnectionStatus>) { return Subscription(); });
    }
    std::optional<SingboxConfigOption> lastAppliedOptions() const override { return {}; }
};

TEST(ConnectionRepositoryProviderTest, AnOverrideTakesThePlaceOfTheRepository) {
    Container container(Environment::dev);
    container.overrideWith<ConnectionRepository>(
        [](Container& c) { return std::make_unique<StubRepository>(c); });
    ConnectionRepository& repository = connectionRepositoryProvider(container);
    EXPECT_NE(dynamic_cast<StubRepository*>(&repository), nullptr);
    // A second lookup must give the same instance, because the repository keeps state between
    // calls, such as the options it last applied.
    EXPECT_EQ(&connectionRepositoryProvider(container), &repository);
}

TEST_F(ConnectionRepositoryTest, ConnectSetsUpOnceAndStartsTheProfileWithoutACheck) {
    // Both recordings start before the first connect, because they are compared entry by entry at
    // the end. The listener holds the vector by shared pointer, so it stays valid as long as the
    // subscription does.
    auto engine = watchStatuses();
    auto statuses = std::make_shared<std::vector<ConnectionStatus>>();
    Subscription watching = repository().watchConnectionStatus().listen(
        [statuses](const ConnectionStatus& s) { statuses->push_back(s); });

    // A local profile and a remote one of another address: no pre-connect check.
    const ProfileEntity profiles[] = {
        withConfig(local("1")),
        withConfig(remote("2", "https://subs.example.net/get_server?token=abc")),
    };
    for (const auto& profile : profiles) {
        SCOPED_TRACE(profile.id().toStdString());
        ASSERT_TRUE(await(repository().connect(profile)));
        // The status may arrive after the call's result, so it is waited for. On the second round
        // the last entry is still Disconnected from the first, so an old Connected cannot satisfy
        // the wait.
        ASSERT_TRUE(spinUntil([&] {
            return !statuses->empty() && statuses->back() == ConnectionStatus::Connected{};
        }));
        EXPECT_EQ(messenger->calls().back().arguments.toMap().value("name"), profile.name());
        ASSERT_TRUE(await(repository().disconnect()));
        ASSERT_TRUE(
            spinUntil([&] { return statuses->back() == ConnectionStatus::Disconnected{}; }));
    }
    EXPECT_TRUE(account.requests(kPreflight).empty());
    // Two connects share one set-up, but each sends the options: one set-up line and two option
    // lines.
    EXPECT_EQ(setups->calls, 1);
    EXPECT_EQ(count(kSetUpLine), 1);
    EXPECT_EQ(count(kOptionsLine), 2);
    ASSERT_TRUE(repository().lastAppliedOptions());
    EXPECT_EQ(*repository().lastAppliedOptions(),
              container.get<ConfigOptionRepository>().currentOptions());

    // Each engine status became its connection status.
    const std::pair<CoreStatus, ConnectionStatus> mapping[] = {
        {CoreStopped{}, ConnectionStatus::Disconnected{}},
        {CoreStarting{}, ConnectionStatus::Connecting{}},
        {CoreStarted{}, ConnectionStatus::Connected{}},
        {CoreStopping{}, ConnectionStatus::Disconnecting{}},
    };
    // The loop below indexes both lists with one counter, so a difference in length has to stop
    // the test here.
    ASSERT_EQ(engine->size(), statuses->size());
    for (size_t i = 0; i < statuses->size(); ++i) {
        const auto row = std::ranges::find_if(
            mapping, [&](const auto& pair) { return pair.first == engine->at(i); });
        // Has to be an ASSERT: the row is dereferenced next, and an engine status outside the
        // table would give the end pointer.
        ASSERT_NE(row, std::end(mapping)) << engine->at(i).toString().toStdString();
        EXPECT_EQ(statuses->at(i), row->second) << i;
    }
}

TEST_F(ConnectionRepositoryTest, AFailedSetUpEndsTheConnectAndTheNextConnectTriesAgain) {
    const ProfileEntity profile = withConfig(local("1"));
    setups->failures = 1;
    const auto failed = await(repository().connect(profile));
    EXPECT_EQ(connectionFailureOf(failed),
              ConnectionFailure::unexpected(CoreTextFailure{"the engine is busy"}));
    // The set-up failed before the options were due, so none were sent, none are remembered and
    // the host was not asked to start.
    EXPECT_EQ(count(kOptionsLine), 0);
    EXPECT_FALSE(repository().lastAppliedOptions());
    EXPECT_FALSE(messenger->methods().contains("start"));

    ASSERT_TRUE(await(repository().connect(profile)));
    ASSERT_TRUE(await(repository().connect(profile)));
    // The first connect made call 1 and failed, the second made call 2 and succeeded, and the
    // third found the engine set up and made none. The log line is written before the outcome is
    // known, so it also stands at 2.
    EXPECT_EQ(setups->calls, 2);
    EXPECT_EQ(count(kSetUpLine), 2);

    // A new instance after a dependency changed starts over.
    container.get<AppDirectories>().refresh();
    ASSERT_TRUE(spinUntil([&] { return container.get<AppDirectories>().state().hasValue(); }));
    // No remembered options shows that the repository was built anew. It has also forgotten the
    // earlier set-up, so the next connect makes call 3.
    EXPECT_FALSE(repository().lastAppliedOptions());
    ASSERT_TRUE(await(repository().connect(profile)));
    EXPECT_EQ(setups->calls, 3);
}

TEST_F(ConnectionRepositoryTest, AProgramOnTheEnginePortEndsTheConnectAndGetsNothing) {
    // Takes the engine's port before the connect, so the engine link meets this program instead of
    // the engine.
    ImpostorEngine impostor(port, ImpostorEngine::Proof::Wrong);
    ASSERT_TRUE(impostor.listening());
    const auto failed = await(repository().connect(withConfig(local("1"))));
    const ConnectionFailure failure = connectionFailureOf(failed);
    EXPECT_TRUE(failure.is<UnexpectedConnectionFailure>());
    EXPECT_TRUE(failure.toString().contains(
        QStringLiteral("is not the engine this app set up")))
        << failure.toString().toStdString();
    EXPECT_EQ(count(kOptionsLine), 0);
    EXPECT_FALSE(messenger->methods().contains("start"));
    const auto calls = impostor.calls();
    // The greeting is the one call that got through, and it came without x-core-secret: the secret
    // must not be sent before the other side has proved to be the engine. The size is asserted
    // because the first call is read next.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "/hello.Hello/SayHello");
    EXPECT_EQ(calls[0].metadata.count("x-core-secret"), 0u);
}

TEST_F(ConnectionRepositoryTest, AReconnectSkipsTheSetUpAndChecksLikeAConnect) {
    initEngine();
    signIn();
    // Taken after initEngine, so that any set-up made there is not held against the reconnects.
    const int engineSetups = setups->calls;
    // Scripted for a single request: the first reconnect is refused, and the second gets the
    // service's usual answer and goes through.
    account.script("POST", kPreflight, Answer::json(409, {{"detail", "three of three"}}), 1);
    const auto refused = await(repository().reconnect(withConfig(managed())));
    EXPECT_EQ(
        connectionFailureOf(refused),
        ConnectionFailure(BackgroundCoreNotAvailable{"device_limit_exceeded:three of three"}));
    // The check comes before the stop, so a refusal leaves a running tunnel alone. The options had
    // already been applied by then, which the next line shows.
    EXPECT_FALSE(messenger->methods().contains("stop"));
    EXPECT_TRUE(repository().lastAppliedOptions());

    // The id is the same as before, so the configuration file written for the first reconnect
    // serves here too.
    ASSERT_TRUE(await(repository().reconnect(managed())));
    EXPECT_EQ(messenger->methods().mid(messenger->methods().size() - 2),
              (QStringList{"stop", "start"}));
    const auto checks = account.requests(kPreflight);
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(QString::fromStdString(checks[1].json().at("device_id")), deviceId());
    EXPECT_EQ(setups->calls, engineSetups);
    EXPECT_EQ(count(kSetUpLine), 0);

    // The host's refusal is an unexpected failure with its text.
    host.network.refuseNextStart({"NEVPNErrorDomain", 5, ""});
    const auto failed = await(repository().reconnect(managed()));
    EXPECT_EQ(connectionFailureOf(failed),
              ConnectionFailure::unexpected(CoreTextFailure{"failed to restart macOS VPN tunnel"}));
}

TEST_F(ConnectionRepositoryTest, TheCheckOfTheManagedProfileEndsTheConnectWithItsReason) {
    signIn();
    const QString sessionExpired =
        QStringLiteral(u"Войдите в аккаунт заново, чтобы обновить доступ к VPN.");
    struct Case {
        const char* name;
        Answer answer;
        QString message;                       // of the failure
        std::optional<QString> signedOutWith;  // when the check signs the user out
    };
    // The status picks the prefix: 409 gives device_limit_exceeded, 500 vpn_preflight_failed and
    // 401 auth_session_expired. The text after the colon comes from message or detail in the body.
    // With an empty body a 409 leaves nothing after the colon, while a 401 falls back to the
    // Russian sentence. Of these answers, 401 alone signs the user out.
    const Case cases[] = {
        {"device limit",
         Answer::json(409, {{"message", "too many"}}),
         "device_limit_exceeded:too many",
         {}},
        {"device limit without message", Answer::empty(409), "device_limit_exceeded:", {}},
        {"failed", Answer::json(500, {{"detail", "down"}}), "vpn_preflight_failed:down", {}},
        {"session expired", Answer::json(401, {{"detail", "session gone"}}),
         "auth_session_expired:session gone", QStringLiteral("session gone")},
        {"session expired without message", Answer::empty(401),
         "auth_session_expired:" + sessionExpired, sessionExpired},
    };
    const ProfileEntity profile = withConfig(managed());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case needs this most, since the 401 before it has signed the user out. Without
        // an account the check could not run into the scripted answer.
        if (c.signedOutWith) signIn();
        account.clearScripts();
        account.script("POST", kPreflight, c.answer);
        const auto failed = await(repository().connect(profile));
        EXPECT_EQ(connectionFailureOf(failed),
                  ConnectionFailure(BackgroundCoreNotAvailable{c.message}));
        // Null while the user is still signed in, so the pointer itself tells whether the check
        // ended the session. It is tested again before its message is read, because a failed
        // EXPECT does not stop the loop.
        const auto* out = container.get<AuthNotifier>().state().as<AuthSignedOut>();
        EXPECT_EQ(out != nullptr, c.signedOutWith.has_value());
        if (out && c.signedOutWith) {
            EXPECT_EQ(out->message, c.signedOutWith);
        }
    }
    // The options went to the engine each time; the tunnel was never asked for.
    EXPECT_EQ(count(kOptionsLine), qsizetype(std::size(cases)));
    EXPECT_FALSE(messenger->methods().contains("start"));

    // An allowed device connects.
    signIn();
    // Without a script the account service answers the check in its usual way, which allows the
    // device.
    account.clearScripts();
    ASSERT_TRUE(await(repository().connect(profile)));
    EXPECT_TRUE(messenger->methods().contains("start"));
}

TEST_F(ConnectionRepositoryTest, WithoutADeviceIdentifierTheCheckFailsUnexpectedly) {
    signIn();
    device->broken = true;
    store->setFailWrites(true);
    const auto failed = await(repository().connect(withConfig(managed())));
    const auto failure = connectionFailureOf(failed);
    ASSERT_TRUE(failure.is<UnexpectedConnectionFailure>()) << failure.toString().toStdString();
    EXPECT_TRUE(failure.as<UnexpectedConnectionFailure>()->error);
    // The check's body carries device_id, so without an identifier no request may go out. The
    // failure keeps the underlying error instead of a reason from the service.
    EXPECT_TRUE(account.requests(kPreflight).empty());
}

TEST_F(ConnectionRepositoryTest, AWarpProfileAsksForTheConsentFirst) {
    const ProfileEntity profile =
        withConfig(local("w", QStringLiteral(R"({"warp": {"enable": true}})")));

    // Declined: nothing reaches the engine or the host.
    const auto declined = await(repository().connect(profile));
    EXPECT_EQ(connectionFailureOf(declined), ConnectionFailure(MissingWarpLicense{}));
    EXPECT_EQ(dialogs->warpQuestions, 1);
    EXPECT_EQ(count(kOptionsLine), 0);
    EXPECT_FALSE(repository().lastAppliedOptions());
    EXPECT_FALSE(messenger->methods().contains("start"));
    // A refusal is not stored, so the next connect asks again and the count of questions goes from
    // 1 to 2.
    EXPECT_FALSE(store->get(WarpLicenseNotifier::kConsentKey));

    // Agreed: the consent is kept and the new accounts go out with this connect.
    dialogs->agree = true;
    ASSERT_TRUE(await(repository().connect(profile)));
    EXPECT_EQ(dialogs->warpQuestions, 2);
    EXPECT_EQ(store->get(WarpLicenseNotifier::kConsentKey), platform::StoredValue(true));
    const auto sent = repository().lastAppliedOptions();
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->warp.enable);
    EXPECT_FALSE(sent->warp.accountId.isEmpty());
    EXPECT_FALSE(sent->warp.wireguardConfig.isEmpty());
    EXPECT_FALSE(sent->warp2.accountId.isEmpty());
    // The current options hold the same account that was sent, so it was kept for later connects
    // and not just placed in this one message.
    EXPECT_EQ(sent->warp.accountId,
              container.get<ConfigOptionRepository>().currentOptions().warp.accountId);
    // The declined connect sent no options, so this single line belongs to the agreed one.
    EXPECT_EQ(count(kOptionsLine), 1);
    EXPECT_TRUE(messenger->methods().contains("start"));

    // Given once, never asked again.
    ASSERT_TRUE(await(repository().connect(profile)));
    EXPECT_EQ(dialogs->warpQuestions, 2);
}

// The root view owns the container: when it goes while a connect waits for
// the consent, the connect ends with the repository's release and touches
// neither it nor the consent's holder again.
TEST_F(ConnectionRepositoryTest, TheContainerGoingWhileAConnectWaitsForTheConsentEndsItReleased) {
    // Declared first, so it is destroyed after all the other locals of the test.
    const FreedMemoryScribbled scribbled;
    const ProfileEntity profile =
        withConfig(local("w", QStringLiteral(R"({"warp": {"enable": true}})")));
    // A container of its own, because the test destroys it in the middle of a connect, while the
    // fixture's has to last to the end of the test.
    auto other = std::make_unique<Container>(Environment::dev);
    prepare(*other);
    ASSERT_TRUE(await(other->get<AppDirectories>().future()));
    auto asking = std::make_shared<Dialogs>();
    asking->answer = Wakeup::make();
    // The user would agree: without the release the connect would go on to start the tunnel, so
    // the absence of a start below means something.
    asking->agree = true;
    other->get<DialogNotifier>().setPresenter(asking);

    auto connecting = connectionRepositoryProvider(*other).connect(profile);
    // Once the question is counted, the connect is suspended inside the dialog, which is the
    // moment the container has to go.
    ASSERT_TRUE(spinUntil([&] { return asking->warpQuestions == 1; }));
    // The order matters: the container goes first and the answer comes second, so the connect
    // resumes when its repository no longer exists. The test's own pointer keeps the presenter
    // alive for that.
    other.reset();
    asking->answer->fire();
    const auto connected = await(std::move(connecting));
    ASSERT_FALSE(connected);
    EXPECT_TRUE(connected.error().toString().contains(QStringLiteral("was released")))
        << connected.error().toString().toStdString();
    EXPECT_FALSE(messenger->methods().contains("start"));
}

TEST_F(ConnectionRepositoryTest, OptionsTheEngineRefusesOrCannotReadEndTheConnect) {
    initEngine();
    const ProfileEntity profile = withConfig(local("1"));
    failNextEngineCall("ChangePelmarkSettings", "bad outbound");
    const auto refused = await(repository().connect(profile));
    EXPECT_EQ(connectionFailureOf(refused),
              ConnectionFailure::unexpected(CoreTextFailure{"ERROR_BUILDING_CONFIG bad outbound"}));
    // The options count as last applied although the engine refused them, so this value does not
    // prove that the engine accepted anything.
    EXPECT_TRUE(repository().lastAppliedOptions());
    EXPECT_FALSE(messenger->methods().contains("start"));

    // An override that does not merge never reaches the engine.
    const auto options = count(kOptionsLine);
    const auto broken = await(repository().connect(withConfig(local("2", "{\"log-level\": "))));
    const auto failure = connectionFailureOf(broken);
    ASSERT_TRUE(failure.is<InvalidConfigOption>()) << failure.toString().toStdString();
    // The text breaks off after the colon and is not valid JSON. The failure carries no message,
    // and the unchanged count after it shows that nothing was sent.
    EXPECT_FALSE(failure.as<InvalidConfigOption>()->message);
    EXPECT_EQ(count(kOptionsLine), options);

    // Neither failure may stick: the same profile connects once the engine accepts its options
    // again.
    ASSERT_TRUE(await(repository().connect(profile)));
}

TEST_F(ConnectionRepositoryTest, AReconnectWaitsForTheConnectInProgress) {
    initEngine();
    signIn();
    const ProfileEntity first = withConfig(managed("1"));
    const ProfileEntity second = withConfig(local("2"));
    // Holding the answer keeps the first connect in progress, past its options and short of the
    // start, until the release below.
    account.hold(kPreflight);
    // The coroutines write through plain pointers to these two, so they have to stay alive until
    // both are set.
    std::optional<Result<void>> connected;
    std::optional<Result<void>> reconnected;
    auto connecting = outcome(repository().connect(first), &connected);
    ASSERT_TRUE(spinUntil([&] { return account.requests(kPreflight).size() == 1; }));
    auto reconnecting = outcome(repository().reconnect(second), &reconnected);
    // That something does not happen can only be seen by giving it time: a reconnect that did not
    // wait would have logged its own options by now.
    spin(100ms);
    // The reconnect has not begun; a disconnect does not wait.
    EXPECT_EQ(count(kOptionsLine), 1);
    ASSERT_TRUE(await(repository().disconnect()));
    EXPECT_EQ(messenger->methods(), QStringList{"stop"});

    account.release(kPreflight);
    ASSERT_TRUE(spinUntil([&] { return connected && reconnected; }));
    EXPECT_TRUE(*connected);
    EXPECT_TRUE(*reconnected);
    EXPECT_EQ(count(kOptionsLine), 2);
    // The first stop is the disconnect, the first start is the connect finishing after the
    // release, and the last pair is the reconnect that waited for it.
    EXPECT_EQ(messenger->methods(), (QStringList{"stop", "start", "stop", "start"}));
    EXPECT_EQ(messenger->calls().back().arguments.toMap().value("name"), second.name());
    // The file holds the configuration written last, so the tunnel was restarted with the second
    // profile's configuration and not the first one's.
    EXPECT_EQ(messenger->calls().back().arguments.toMap().value("configContent"),
              QString::fromUtf8(workingFile("current-config.json")));
}

}  // namespace
}  // namespace quillon::test
