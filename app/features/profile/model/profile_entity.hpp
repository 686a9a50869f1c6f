#pragma once

#include "core/model/closed_family.hpp"
#include "core/model/date_time.hpp"
#include "core/model/value.hpp"
#include "features/profile/model/user_override.hpp"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>

namespace quillon {

// A profile's recognised headers: a JSON object whose values are texts, or
// lists of texts for a header that came more than once. Compared entry by
// entry, whatever the order.
using PopulatedHeaders = nlohmann::json;

// Update options of a remote profile.
struct ProfileOptions {
    Duration updateInterval{};

    bool operator==(const ProfileOptions&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

// Traffic and expiry of a remote profile's subscription.
struct SubscriptionInfo {
    qint64 upload = 0;
    qint64 download = 0;
    qint64 total = 0;
    DateTime expire;
    std::optional<QString> webPageUrl;
    std::optional<QString> supportUrl;

    bool operator==(const SubscriptionInfo&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

// Fields to change in a copy of a profile. An absent field keeps its value;
// a nullable field given as none is cleared. Fields that a local profile
// lacks are ignored for it.
struct ProfileChanges {
    Value<QString> name{};
    Value<DateTime> lastUpdate{};
    Value<std::optional<ProfileOptions>> options{};
    Value<std::optional<SubscriptionInfo>> subInfo{};
    Value<std::optional<PopulatedHeaders>> populatedHeaders{};
    Value<std::optional<QString>> profileOverride{};
    Value<std::optional<UserOverride>> userOverride{};
};

// A profile imported from a subscription address and downloaded again from
// time to time.
struct RemoteProfileEntity {
    QString id;
    bool active = false;
    QString name;
    QString url;  // exactly as it was given to the import
    DateTime lastUpdate;
    std::optional<ProfileOptions> options;
    std::optional<SubscriptionInfo> subInfo;
    std::optional<PopulatedHeaders> populatedHeaders;
    std::optional<QString> profileOverride;
    std::optional<UserOverride> userOverride;

    RemoteProfileEntity copyWith(const ProfileChanges& changes) const;
    bool operator==(const RemoteProfileEntity&) const = default;
    std::size_t hash() const;
    // The address shows without its query and user info.
    QString toString() const;
};

// A profile added from a configuration text.
struct LocalProfileEntity {
    QString id;
    bool active = false;
    QString name;
    DateTime lastUpdate;
    std::optional<PopulatedHeaders> populatedHeaders;
    std::optional<QString> profileOverride;
    std::optional<UserOverride> userOverride;

    LocalProfileEntity copyWith(const ProfileChanges& changes) const;
    bool operator==(const LocalProfileEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

// A profile the system knows: remote or local.
class ProfileEntity : public ClosedFamily<RemoteProfileEntity, LocalProfileEntity> {
public:
    using ClosedFamily::ClosedFamily;

    const QString& id() const;
    bool active() const;
    const QString& name() const;
    const DateTime& lastUpdate() const;
    const std::optional<PopulatedHeaders>& populatedHeaders() const;
    const std::optional<QString>& profileOverride() const;
    const std::optional<UserOverride>& userOverride() const;

    // One handler per member.
    template <class OnRemote, class OnLocal>
    decltype(auto) map(OnRemote onRemote, OnLocal onLocal) const {
        if (const auto* remote = as<RemoteProfileEntity>()) return onRemote(*remote);
        return onLocal(*as<LocalProfileEntity>());
    }

    ProfileEntity copyWith(const ProfileChanges& changes) const;
    bool operator==(const ProfileEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

}  // namespace quillon

template <>
struct std::hash<quillon::ProfileEntity> {
    std::size_t operator()(const quillon::ProfileEntity& p) const noexcept { return p.hash(); }
};
