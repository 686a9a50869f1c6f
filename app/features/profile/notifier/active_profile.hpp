#pragma once

#include "core/logger/logger.hpp"
#include "core/state/stream_notifier.hpp"
#include "features/profile/model/profile_entity.hpp"

#include <optional>

namespace quillon {

// The active profile, or none, following every committed change of the
// profile table. Kept for the life of the process once made.
class ActiveProfile : public StreamNotifier<std::optional<ProfileEntity>>, public AppLogger {
public:
    explicit ActiveProfile(Container& container) : StreamNotifier(container) {}

    QString describeState() const override;

protected:
    Stream<Result<std::optional<ProfileEntity>>> source() override;
};

// A short text of a profile for the state log: no address, no content.
QString profileSummary(const ProfileEntity& profile);

ActiveProfile& activeProfileProvider(Container& container);

}  // namespace quillon
