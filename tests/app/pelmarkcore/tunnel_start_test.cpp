#include "core_service_fixture.hpp"

#include "core/model/failure.hpp"
#include "pelmarkcore/core_text_failure.hpp"
#include "support/freed_memory.hpp"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace quillon::test {
namespace {

using Json = nlohmann::ordered_json;

// What a subscription download looks like before the engine completes it.
const QByteArray kOutboundsOnly = R"({
  "outbounds": [
    {"type": "hysteria2", "tag": "fast", "server": "hy.example.net", "server_port": 443,
     "password": "2f1c8ba4-3a39-4b1e-9d36-67a4f1d07b21:mac_old"},
    {"type": "vless", "tag": "safe", "server": "vl.example.net", "server_port": 443,
     "uuid": "0f4c7a2e-5b8d-4e51-9a39-1c2d3e4f5a6b"}
  ]
})";

// A configuration the tunnel can run as it is, with a legacy DNS server.
const QByteArray kComplete = R"({
  "dns": {"servers": [{"tag": "remote", "address": "tls://1.1.1.1:853"}]},
  "inbounds": [{"type": "tun", "tag": "tun-in"}],
  "outbounds": [{"type": "hysteria2", "tag": "fast", "server": "hy.example.net",
                 "password": "2f1c8ba4-3a39-4b1e-9d36-67a4f1d07b21"}],
  "route": {"final": "fast"}
})";

class TunnelStartTest : public CoreServiceFixture {
protected:
    // The usual umask, which would leave new files readable by everyone.
    TunnelStartTest() : m_umask(::umask(022)) {}
    ~TunnelStartTest() override { ::umask(m_umask); }

    // The tunnel configuration holds server credentials.
    void expectOwnerOnlyConfiguration() {
        const QString working = directories().workingDir;
        EXPECT_EQ(modeOf(QDir(working).filePath("current-config.json")), 0600);
        EXPECT_EQ(modeOf(working), 0700);
    }

    const mode_t m_umask;

    const platform::MethodCall& lastCall(const QString& method) {
        for (auto it = messenger->calls().rbegin(); it != messenger->calls().rend(); ++it)
            if (it->method == method) return *it;
        static const platform::MethodCall none;
        ADD_FAILURE() << "no call of " << method.toStdString();
        return none;
    }
};

const UnexpectedConnectionFailure& unexpectedOf(const Result<void>& result) {
    static const UnexpectedConnectionFailure none;
    if (result) {
        ADD_FAILURE() << "the start succeeded";
        return none;
    }
    const auto* connection = result.error().as<ConnectionFailure>();
    if (!connection || !connection->as<UnexpectedConnectionFailure>()) {
        ADD_FAILURE() << "not an unexpected connection failure: "
                      << result.error().toString().toStdString();
        return none;
    }
    return *connection->as<UnexpectedConnectionFailure>();
}

TEST_F(TunnelStartTest, StartHandsTheCompletedConfigurationToTheHostAndFollowsItsStatus) {
    initEngine();
    auto statuses = watchStatuses();
    ASSERT_FALSE(statuses->empty());
    EXPECT_EQ(statuses->back(), CoreStatus(CoreStopped{}));

    // The download is not complete, so the engine completes the profile file.
    writeConfig("7.tmp.json", R"({"inbounds": [], "route": {}, "dns": {}})");
    const QString profile = writeConfig("7.json", kOutboundsOnly);
    ASSERT_TRUE(await(service().start(profile, "Managed", true)));
    EXPECT_TRUE(logs.lines().contains(
        "Info PelmarkCoreService: macOS tunnel config source: generated runtime"));

    expectOwnerOnlyConfiguration();
    const QByteArray written = workingFile("current-config.json");
    const Json config = Json::parse(written.toStdString());
    EXPECT_FALSE(config.at("inbounds").empty());
    EXPECT_TRUE(config.at("route").is_object());
    EXPECT_TRUE(config.at("dns").is_object());
    const QString id = deviceId();
    ASSERT_TRUE(id.startsWith("mac_"));
    int stamped = 0;
    for (const Json& outbound : config.at("outbounds")) {
        const std::string tag = outbound.value("tag", "");
        if (tag == "fast") {
            EXPECT_EQ(outbound.at("password"),
                      "2f1c8ba4-3a39-4b1e-9d36-67a4f1d07b21:" + id.toStdString());
            ++stamped;
        } else if (tag == "safe") {
            EXPECT_EQ(outbound.at("device_id"), id.toStdString());
            ++stamped;
        }
    }
    EXPECT_EQ(stamped, 2);

    const QVariantMap sent = lastCall("start").arguments.toMap();
    EXPECT_EQ(sent, (QVariantMap{{"configContent", QString::fromUtf8(written)},
                                 {"deviceId", id},
                                 {"name", "Managed"}}));
    ASSERT_EQ(host.network.startRequests().size(), 1);
    EXPECT_EQ(host.network.startRequests()[0].options.value("configContent"),
              QString::fromUtf8(written));
    EXPECT_EQ(host.network.startRequests()[0].options.value("deviceId"), id);

    ASSERT_TRUE(reached(statuses, CoreStarted{}));
    EXPECT_NE(std::find(statuses->begin(), statuses->end(), CoreStatus(CoreStarting{})),
              statuses->end());
    EXPECT_EQ(service().status(), CoreStatus(CoreStarted{}));

    const size_t before = statuses->size();
    ASSERT_TRUE(await(service().stop()));
    ASSERT_TRUE(reached(statuses, CoreStopped{}));
    EXPECT_EQ(statuses->at(before), CoreStatus(CoreStopping{}));
    EXPECT_EQ(lastCall("stop").arguments, QVariant());
}

TEST_F(TunnelStartTest, ACompleteDownloadIsStartedAsItIsWithoutTheEngine) {
    // No set-up and no profile file: asking the engine would fail.
    writeConfig("3.tmp.json", kComplete);
    const QString profile = QDir(directories().workingDir).filePath("configs/3.json");
    auto statuses = watchStatuses();
    ASSERT_TRUE(await(service().start(profile, "Home", false)));
    EXPECT_TRUE(
        logs.lines().contains("Info PelmarkCoreService: macOS tunnel config source: sibling tmp"));

    expectOwnerOnlyConfiguration();
    const Json config = Json::parse(workingFile("current-config.json").toStdString());
    EXPECT_EQ(
        config.at("dns").at("servers").at(0),
        (Json{{"tag", "remote"}, {"type", "tls"}, {"server", "1.1.1.1"}, {"server_port", 853}}));
    // Not the managed profile: the password stays.
    EXPECT_EQ(config.at("outbounds").at(0).at("password"), "2f1c8ba4-3a39-4b1e-9d36-67a4f1d07b21");
    EXPECT_EQ(lastCall("start").arguments.toMap().value("name"), "Home");
    ASSERT_TRUE(reached(statuses, CoreStarted{}));
}

// A write of the configuration killed midway leaves its temporary file; the
// first start removes those, and only those.
TEST_F(TunnelStartTest, TheFirstStartRemovesLeftoversOfCutShortConfigurationWrites) {
    writeConfig("3.tmp.json", kComplete);
    const QDir working(directories().workingDir);
    const QStringList leftovers{"current-config.json.tmp-Ab12Cd", "current-config.json.tmp-zzzzzz"};
    const QStringList others{"current-config.json.tmp-Ab12C", "current-config.json.tmp-Ab12Cd.x",
                             "current-config.json.backup", "preferences.json.tmp-Ab12Cd",
                             "box.log"};
    for (const QString& name : leftovers + others) {
        QFile f(working.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"half\": ");
    }
    ASSERT_TRUE(await(service().start(working.filePath("configs/3.json"), "Home", false)));
    for (const QString& name : leftovers) EXPECT_FALSE(working.exists(name)) << name.toStdString();
    for (const QString& name : others) EXPECT_TRUE(working.exists(name)) << name.toStdString();
    EXPECT_TRUE(working.exists("current-config.json"));
}

TEST_F(TunnelStartTest, TheContainerGoingWhileAStartWaitsEndsItWithoutAskingTheHost) {
    FreedMemoryScribbled scribbled;
    const QString profile = writeConfig("4.json", kComplete);
    auto other = std::make_unique<Container>(Environment::dev);
    prepare(*other);
    // The start now waits for the device's data, read off the UI thread.
    auto start = other->get<PelmarkCoreService>().start(profile, "Home", false);
    other.reset();
    EXPECT_FALSE(await(std::move(start)));
    EXPECT_TRUE(host.network.startRequests().empty());
}

TEST_F(TunnelStartTest, AStartThatFailsEndsStoppedWithTheReason) {
    initEngine();
    auto statuses = watchStatuses();

    // The engine refuses the configuration: the host is not asked.
    const QString broken = writeConfig("1.json", "{ not json");
    auto refused = await(service().start(broken, "Broken", false));
    const auto& check = unexpectedOf(refused);
    ASSERT_TRUE(check.error);
    EXPECT_TRUE(check.error->is<CoreTextFailure>());
    EXPECT_TRUE(check.error->toString().startsWith("FAILED the configuration is not valid JSON"))
        << check.error->toString().toStdString();
    EXPECT_FALSE(check.stackTrace);
    EXPECT_EQ(service().status(), CoreStatus(CoreStopped{}));
    EXPECT_FALSE(messenger->methods().contains("start"));

    // The host refuses the tunnel: its message, or a fixed text when it has none.
    const QString profile = writeConfig("2.json", kOutboundsOnly);
    const std::pair<QString, QString> refusals[] = {
        {"Permission denied", "Permission denied"},
        {"", "failed to start macOS VPN tunnel"},
    };
    for (const auto& [description, text] : refusals) {
        host.network.refuseNextStart({"NEVPNErrorDomain", 5, description});
        auto failed = await(service().start(profile, "P", false));
        EXPECT_EQ(unexpectedOf(failed).error, Failure(PlainError{text}));
        EXPECT_EQ(service().status(), CoreStatus(CoreStopped{}));
    }

    // No device identifier to be had: stopped, not left starting.
    device->broken = true;
    store->setFailWrites(true);
    spin(std::chrono::milliseconds(50));
    const auto before = statuses->size();
    auto anonymous = await(service().start(profile, "P", false));
    EXPECT_TRUE(unexpectedOf(anonymous).error);
    EXPECT_EQ(service().status(), CoreStatus(CoreStopped{}));
    ASSERT_GE(statuses->size(), before + 2);
    EXPECT_EQ(statuses->at(before), CoreStatus(CoreStarting{}));
    EXPECT_EQ(statuses->back(), CoreStatus(CoreStopped{}));
    EXPECT_EQ(messenger->methods().count("start"), 2);
}

TEST_F(TunnelStartTest, RestartStopsAndStartsAgainThroughTheHost) {
    initEngine();
    auto statuses = watchStatuses();
    const QString profile = writeConfig("5.json", kOutboundsOnly);
    ASSERT_TRUE(await(service().start(profile, "Five", false)));
    ASSERT_TRUE(reached(statuses, CoreStarted{}));

    ASSERT_TRUE(await(service().restart(profile, "Five again", false)));
    EXPECT_EQ(messenger->methods().mid(messenger->methods().size() - 2),
              (QStringList{"stop", "start"}));
    EXPECT_EQ(lastCall("start").arguments.toMap().value("name"), "Five again");
    EXPECT_TRUE(logs.lines().contains("Debug PelmarkCoreService: restarting"));
    ASSERT_TRUE(reached(statuses, CoreStarted{}));

    // A refusal leaves the status to the host's events.
    host.network.refuseNextStart({"NEVPNErrorDomain", 5, ""});
    auto refused = await(service().restart(profile, "Five", false));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), Failure(CoreTextFailure{"failed to restart macOS VPN tunnel"}));
}

}  // namespace
}  // namespace quillon::test
