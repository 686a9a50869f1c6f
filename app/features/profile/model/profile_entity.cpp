#include "features/profile/model/profile_entity.hpp"

#include "core/model/field_text.hpp"
#include "core/model/hashing.hpp"
#include "core/utils/url_text.hpp"

namespace quillon {

namespace {

QString headersText(const std::optional<PopulatedHeaders>& headers) {
    return headers ? QString::fromStdString(headers->dump()) : QStringLiteral("null");
}

template <class T>
void apply(T& target, const Value<T>& change) {
    if (change.present()) target = change.value();
}

template <class Member>
Member copied(const Member& from, const ProfileChanges& c) {
    Member copy = from;
    apply(copy.name, c.name);
    apply(copy.lastUpdate, c.lastUpdate);
    apply(copy.populatedHeaders, c.populatedHeaders);
    apply(copy.profileOverride, c.profileOverride);
    apply(copy.userOverride, c.userOverride);
    return copy;
}

}  // namespace

std::size_t ProfileOptions::hash() const {
    return hashValues(updateInterval);
}

QString ProfileOptions::toString() const {
    return recordText("ProfileOptions", {{"updateInterval", fieldText(updateInterval)}});
}

std::size_t SubscriptionInfo::hash() const {
    return hashValues(upload, download, total, expire, webPageUrl, supportUrl);
}

QString SubscriptionInfo::toString() const {
    return recordText("SubscriptionInfo", {{"upload", fieldText(upload)},
                                           {"download", fieldText(download)},
                                           {"total", fieldText(total)},
                                           {"expire", fieldText(expire)},
                                           {"webPageUrl", fieldText(webPageUrl)},
                                           {"supportUrl", fieldText(supportUrl)}});
}

RemoteProfileEntity RemoteProfileEntity::copyWith(const ProfileChanges& changes) const {
    RemoteProfileEntity copy = copied(*this, changes);
    apply(copy.options, changes.options);
    apply(copy.subInfo, changes.subInfo);
    return copy;
}

std::size_t RemoteProfileEntity::hash() const {
    return hashValues(id, active, name, url, lastUpdate, options ? options->hash() : 0,
                      subInfo ? subInfo->hash() : 0, populatedHeaders, profileOverride,
                      userOverride);
}

QString RemoteProfileEntity::toString() const {
    return recordText("ProfileEntity.remote", {{"id", id},
                                               {"active", fieldText(active)},
                                               {"name", name},
                                               {"url", urlForLog(url)},
                                               {"lastUpdate", fieldText(lastUpdate)},
                                               {"options", fieldText(options)},
                                               {"subInfo", fieldText(subInfo)},
                                               {"populatedHeaders", headersText(populatedHeaders)},
                                               {"profileOverride", fieldText(profileOverride)},
                                               {"userOverride", fieldText(userOverride)}});
}

LocalProfileEntity LocalProfileEntity::copyWith(const ProfileChanges& changes) const {
    return copied(*this, changes);
}

std::size_t LocalProfileEntity::hash() const {
    return hashValues(id, active, name, lastUpdate, populatedHeaders, profileOverride,
                      userOverride);
}

QString LocalProfileEntity::toString() const {
    return recordText("ProfileEntity.local", {{"id", id},
                                              {"active", fieldText(active)},
                                              {"name", name},
                                              {"lastUpdate", fieldText(lastUpdate)},
                                              {"populatedHeaders", headersText(populatedHeaders)},
                                              {"profileOverride", fieldText(profileOverride)},
                                              {"userOverride", fieldText(userOverride)}});
}

const QString& ProfileEntity::id() const {
    return std::visit([](const auto& m) -> const QString& { return m.id; }, member());
}
bool ProfileEntity::active() const {
    return std::visit([](const auto& m) { return m.active; }, member());
}
const QString& ProfileEntity::name() const {
    return std::visit([](const auto& m) -> const QString& { return m.name; }, member());
}
const DateTime& ProfileEntity::lastUpdate() const {
    return std::visit([](const auto& m) -> const DateTime& { return m.lastUpdate; }, member());
}
const std::optional<PopulatedHeaders>& ProfileEntity::populatedHeaders() const {
    return std::visit(
        [](const auto& m) -> const std::optional<PopulatedHeaders>& { return m.populatedHeaders; },
        member());
}
const std::optional<QString>& ProfileEntity::profileOverride() const {
    return std::visit(
        [](const auto& m) -> const std::optional<QString>& { return m.profileOverride; }, member());
}
const std::optional<UserOverride>& ProfileEntity::userOverride() const {
    return std::visit(
        [](const auto& m) -> const std::optional<UserOverride>& { return m.userOverride; },
        member());
}

ProfileEntity ProfileEntity::copyWith(const ProfileChanges& changes) const {
    return std::visit([&changes](const auto& m) { return ProfileEntity(m.copyWith(changes)); },
                      member());
}

std::size_t ProfileEntity::hash() const {
    return std::visit([](const auto& m) { return m.hash(); }, member()) ^ member().index();
}

QString ProfileEntity::toString() const {
    return std::visit([](const auto& m) { return m.toString(); }, member());
}

}  // namespace quillon
