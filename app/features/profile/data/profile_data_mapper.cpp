/*
 * Converts profiles between their table rows and the entities the app works with. Reading splits
 * on the stored type and rejects rows that cannot form a valid entity. Writing goes through two
 * shared helpers, so insert and update store the common and subscription columns alike. Insert
 * adds the identity, type, active flag and URL, which update leaves out.
 */
#include "features/profile/data/profile_data_mapper.hpp"

#include "core/db/sqlite_failure.hpp"

namespace quillon {

namespace {

std::optional<PopulatedHeaders> decodeHeaders(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    // The last argument makes the parser return a discarded value instead of throwing. Broken text
    // and valid JSON of another kind, such as [1], therefore end in the same invalid-data failure.
    auto headers = nlohmann::json::parse(text->toStdString(), nullptr, false);
    if (headers.is_discarded() || !headers.is_object())
        throwInvalidData(QStringLiteral("populated_headers is not a JSON object"));
    return headers;
}

// A missing header set stays NULL, distinct from an empty object, which is stored as {}.
std::optional<QString> encodeHeaders(const std::optional<PopulatedHeaders>& headers) {
    if (!headers) return std::nullopt;
    return QString::fromStdString(headers->dump());
}

std::optional<QString> overrideText(const std::optional<UserOverride>& o) {
    if (!o) return std::nullopt;
    return o->toStr();
}

// The columns both kinds write on insert and on update.
void putShared(ProfileEntriesCompanion& c, const ProfileEntity& p) {
    c.name = p.name();
    c.lastUpdate = p.lastUpdate();
    // Assigned even when empty, so an update clears headers the profile no longer has.
    c.populatedHeaders = encodeHeaders(p.populatedHeaders());
    c.profileOverride = p.profileOverride();
    c.userOverride = overrideText(p.userOverride());
}

// The update interval and subscription columns of a remote profile, NULL
// where it has none.
void putSubscription(ProfileEntriesCompanion& c, const RemoteProfileEntity& p) {
    // An absent value is assigned explicitly and not skipped. A profile that lost its subscription
    // information thus has its old counts and links cleared on update.
    c.updateInterval = p.options ? std::optional(p.options->updateInterval) : std::nullopt;
    const auto& s = p.subInfo;
    c.upload = s ? std::optional(s->upload) : std::nullopt;
    c.download = s ? std::optional(s->download) : std::nullopt;
    c.total = s ? std::optional(s->total) : std::nullopt;
    c.expire = s ? std::optional(s->expire) : std::nullopt;
    // The two links are optional within the subscription information too, so they are passed on
    // without another wrapper.
    c.webPageUrl = s ? s->webPageUrl : std::nullopt;
    c.supportUrl = s ? s->supportUrl : std::nullopt;
}

}  // namespace

ProfileEntity ProfileEntryMapper::toEntity(const ProfileEntry& e) {
    auto userOverride = UserOverride::fromStr(e.userOverride);
    auto headers = decodeHeaders(e.populatedHeaders);
    // A local profile returns here, so a URL, interval or subscription column in its row is not
    // looked at.
    if (e.type == ProfileType::local)
        return LocalProfileEntity{e.id,
                                  e.active,
                                  e.name,
                                  e.lastUpdate,
                                  std::move(headers),
                                  e.profileOverride,
                                  std::move(userOverride)};
    // The URL is dereferenced below, so its absence must be caught first. The message carries the
    // id to help find the row.
    if (!e.url) throwInvalidData(QStringLiteral("remote profile %1 has no url").arg(e.id));
    std::optional<ProfileOptions> options;
    if (e.updateInterval) options = ProfileOptions{*e.updateInterval};
    std::optional<SubscriptionInfo> subInfo;
    // All four numbers are required together. With upload 10, download 20 and total 100 but no
    // expiry, the entity gets no subscription information, and any stored links are left out with
    // it.
    if (e.upload && e.download && e.total && e.expire)
        subInfo = SubscriptionInfo{*e.upload, *e.download,  *e.total,
                                   *e.expire, e.webPageUrl, e.supportUrl};
    return RemoteProfileEntity{e.id,
                               e.active,
                               e.name,
                               *e.url,
                               e.lastUpdate,
                               options,
                               subInfo,
                               std::move(headers),
                               e.profileOverride,
                               std::move(userOverride)};
}

ProfileEntriesCompanion ProfileEntityMapper::toInsertEntry(const ProfileEntity& profile) {
    const bool remote = profile.is<RemoteProfileEntity>();
    auto c = ProfileEntriesCompanion::forInsert(
        profile.id(), remote ? ProfileType::remote : ProfileType::local, profile.active(),
        profile.name(), profile.lastUpdate());
    putShared(c, profile);
    // The URL is set only on insert and only for remote profiles.
    if (const auto* r = profile.as<RemoteProfileEntity>()) {
        c.url = std::optional(r->url);
        putSubscription(c, *r);
    }
    return c;
}

ProfileEntriesCompanion ProfileEntityMapper::toUpdateEntry(const ProfileEntity& profile) {
    // Starts with no column set. Since the active flag is not filled in, saving an entity through
    // this entry does not change which profile is active.
    ProfileEntriesCompanion c;
    putShared(c, profile);
    if (const auto* r = profile.as<RemoteProfileEntity>()) putSubscription(c, *r);
    return c;
}

}  // namespace quillon
