#pragma once

#include "core/state/stream_notifier.hpp"
#include "features/profile/model/profile_entity.hpp"

#include <vector>

namespace quillon {

// Every profile in display order: the active one first, then those within
// their allowance and not expired, then the rest, newest first within each
// group. Released when nothing watches it.
class ProfilesNotifier : public StreamNotifier<std::vector<ProfileEntity>> {
public:
    explicit ProfilesNotifier(Container& container) : StreamNotifier(container) {}

    QString describeState() const override;

protected:
    void created() override;
    Stream<Result<std::vector<ProfileEntity>>> source() override;
};

ProfilesNotifier& profilesNotifierProvider(Container& container);

}  // namespace quillon
