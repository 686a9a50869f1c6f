/*
 * Follows the active profile in the data source and words each state for the log. source() turns
 * each row into an entity, a missing row into none, and hands failures on unchanged.
 */
#include "features/profile/notifier/active_profile.hpp"

#include "core/model/stream_ops.hpp"
#include "features/profile/data/profile_data_mapper.hpp"
#include "features/profile/data/profile_data_source.hpp"

namespace quillon {

QString profileSummary(const ProfileEntity& profile) {
    // The four-argument arg() fills all places in one pass, so a profile name that itself contains
    // "%1" stays as it is.
    return QStringLiteral("%1(id: %2, name: %3, active: %4)")
        .arg(profile.is<RemoteProfileEntity>() ? QStringLiteral("RemoteProfile")
                                               : QStringLiteral("LocalProfile"),
             profile.id(), profile.name(),
             profile.active() ? QStringLiteral("true") : QStringLiteral("false"));
}

ActiveProfile& activeProfileProvider(Container& container) {
    return container.get<ActiveProfile>();
}

QString ActiveProfile::describeState() const {
    // The order matters: loading wins over an error, and value() is read only when both are ruled
    // out.
    if (state().isLoading()) return QStringLiteral("loading");
    if (state().hasError()) return QStringLiteral("error: ") + state().error().toString();
    return state().value() ? profileSummary(*state().value()) : QStringLiteral("none");
}

Stream<Result<std::optional<ProfileEntity>>> ActiveProfile::source() {
    logger().debug(QStringLiteral("watching active profile"));
    auto& dataSource = watch(profileDataSourceProvider(container()));
    return mapResults(
        dataSource.watchActiveProfile(),
        [](const std::optional<ProfileEntry>& row) -> std::optional<ProfileEntity> {
            if (!row) return std::nullopt;
            return ProfileEntryMapper::toEntity(*row);
        },
        [](const Failure& error, const QString&) { return error; });
}

}  // namespace quillon
