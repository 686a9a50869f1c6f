#pragma once

#include "core/logger/logger.hpp"
#include "core/state/holder.hpp"
#include "features/profile/model/profile_entity.hpp"

#include <variant>
#include <vector>

namespace quillon {

// Brings the account's VPN configuration into the profile store: imports the
// managed subscription and keeps only it, imports a cached configuration when
// the subscription can't be reached, and clears every profile with the cached
// configuration when the account has none. Released 60 s after its last user.
class AddProfileNotifier : public Notifier<std::monostate>, public AppLogger {
public:
    static constexpr const char* managedName = "Quillon";

    explicit AddProfileNotifier(Container& container);
    ~AddProfileNotifier() override;

    // What the managed profile and the cached configuration carry.
    static UserOverride managedSubscriptionOverride();
    static UserOverride cachedConfigOverride();

    // Imports the subscription at `url`, makes it active and deletes every
    // other profile. Throws the import's failure, the failure of making it
    // active, or a state error when the import left no profile at `url`.
    Flow<> syncManagedSubscription(QString url);
    // Imports `content` as a local profile and makes the newest profile
    // active; throws the import's failure.
    Flow<> syncManagedLocalConfig(QString content);
    // Deletes every profile, "current-config.json" and every "*.runtime.json"
    // of the working directory. Never throws; failures are logged.
    Flow<> clearAllProfiles();

    QString describeState() const override { return QStringLiteral("idle"); }

protected:
    void created() override;

private:
    // The flows behind the operations above.
    Flow<> activateNewest();
    Flow<> removeAllProfiles();
    // Deletes each profile but `kept`, logging how each went ("%1": its id).
    Flow<> deleteEach(std::vector<ProfileEntity> profiles, QString kept, QString deleted,
                      QString failed);
    // Every profile, the active one first, newest first within each group.
    Flow<std::vector<ProfileEntity>> currentProfiles();
    void clearRuntimeConfigs();
};

AddProfileNotifier& addProfileNotifierProvider(Container& container);

// The address as far as logs may show it: scheme and host.
QString managedAddressForLog(const QString& url);

}  // namespace quillon
