#pragma once

#include "core/state/container.hpp"
#include "credential_store/memory_credential_store.hpp"
#include "key_value_store/memory_key_value_store.hpp"

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace quillon {

class AppHttpClient;
class ProfileRepository;

namespace bench {

// The process's profile repository as the program builds it, over the engine
// core stand-in on a free loopback port, with settings in memory and
// everything on disk in a throw-away home. Stops the process when any of it
// fails to come up.
class RefreshRig {
public:
    RefreshRig();
    ~RefreshRig();
    RefreshRig(const RefreshRig&) = delete;
    RefreshRig& operator=(const RefreshRig&) = delete;

    ProfileRepository& repository();
    AppHttpClient& client();
    // Imports or refreshes the profile of `url`; false when that failed.
    bool refresh(const QString& url);
    // A file in the home for downloads outside the repository.
    QString scratchFile() const { return m_home.filePath(QStringLiteral("scratch")); }

private:
    QTemporaryDir m_home;
    std::shared_ptr<platform::MemoryKeyValueStore> m_store;
    std::shared_ptr<platform::MemoryCredentialStore> m_credentials;
    std::unique_ptr<Container> m_container;
};

// A JSON subscription of `entries` outbounds (VLESS, Trojan and Shadowsocks
// in turn), one compact outbound a line, about 140 bytes each.
std::string subscriptionBody(int entries);
// The response headers a subscription server sends with it.
std::string subscriptionHeaders();

}  // namespace bench
}  // namespace quillon
