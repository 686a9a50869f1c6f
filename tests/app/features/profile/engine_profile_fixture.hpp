#pragma once

#include "app/features/profile/profile_fixture.hpp"
#include "core_harness.hpp"
#include "features/profile/data/profile_repository.hpp"
#include "pelmarkcore/core_link/core_interface_desktop.hpp"
#include "pelmarkcore/host_channels.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"

#include <atomic>

namespace quillon::test {

// A subscription: its response headers, a JSON configuration whose outbound
// comes from a link line, and that outbound.
class SubscriptionServer {
public:
    SubscriptionServer()
        : server([this](const httplib::Request& req, httplib::Response& res) {
              if (req.path == "/part") {
                  const int n = ++m_parts;
                  return res.set_content(
                      R"({"type": "vless", "tag": "proxy-)" + std::to_string(n) +
                          R"(", "server": "proxy.example", "server_port": 443, "uuid": "x"})",
                      "text/plain");
              }
              if (m_hold) server.hold();
              res.set_header("profile-title", title);
              res.set_header("subscription-userinfo", "upload=1; download=2; total=30; expire=0");
              res.set_header("profile-update-interval", "6");
              res.set_content(
                  body.empty() ? "{\"outbounds\": [\n" + server.url("/part").toStdString() + "\n]}"
                               : body,
                  "text/plain");
          }) {}

    QString url() const { return server.url(QStringLiteral("/sub?token=s3cr3t-token")); }
    void holdAnswers() { m_hold = true; }

private:
    std::atomic<int> m_parts = 0;
    std::atomic<bool> m_hold = false;

public:
    // Set between requests only.
    std::string title = "base64:" + QByteArray("My VPN").toBase64().toStdString();
    std::string body;
    HttpTestServer server;  // last: it answers as soon as it exists
};

// A host that never answers: the repository needs only the engine.
class SilentMessenger : public platform::BinaryMessenger {
public:
    void send(const QString&, const QByteArray&, platform::BinaryReply reply) override {
        if (reply) reply(std::nullopt);
    }
    void setMessageHandler(const QString&, platform::BinaryMessageHandler) override {}
};

// The profile fixture with the engine core stand-in on a free port, set up,
// and the process's profile repository over it.
class EngineProfileFixture : public ProfileFixture {
protected:
    static constexpr const char* kConfig =
        R"({"outbounds": [{"type": "vless", "tag": "proxy-a", "server": "proxy.example",)"
        R"( "server_port": 443, "uuid": "2f1c8ba4-3a39-4b1e-9d36-67a4f1d07b21"}]})";

    EngineProfileFixture() {
        useEngineStandIn(container);
        const auto ready = await(container.get<PelmarkCoreService>().setup());
        EXPECT_TRUE(ready) << ready.error().toString().toStdString();
        EXPECT_TRUE(await(profileRepositoryProvider(container).future()));
    }

    // Gives `c` a silent host and an engine stand-in on a free port, not set up.
    static void useEngineStandIn(Container& c) {
        c.overrideWith<HostChannels>([](Container& cc) {
            return std::make_unique<HostChannels>(cc, std::make_shared<SilentMessenger>());
        });
        c.overrideWith<PelmarkCoreService>([p = CoreHarness::freePort()](Container& cc) {
            return std::make_unique<PelmarkCoreService>(cc,
                                                        std::make_unique<CoreInterfaceDesktop>(p));
        });
    }

    ProfileRepository& repository() { return profileRepositoryProvider(container).repository(); }

    // The first list the repository delivers.
    std::vector<ProfileEntity> profiles() {
        std::optional<Result<std::vector<ProfileEntity>>> list;
        auto subscription = repository().watchAll().listen([&](const auto& l) { list = l; });
        EXPECT_TRUE(spinUntil([&] { return list.has_value(); }));
        EXPECT_TRUE(list && *list);
        return list && *list ? **list : std::vector<ProfileEntity>{};
    }

    // The names of the files in "configs", sorted.
    QStringList configFiles() {
        return QDir(paths().directory()).entryList(QDir::Files, QDir::Name);
    }
};

}  // namespace quillon::test
