#pragma once

#include "core/state/holder.hpp"
#include "features/profile/model/profiles_sort.hpp"

#include <utility>

namespace quillon {

// The sort of the profile list: by last update, newest first. Nothing
// changes it; released when nothing watches it.
class ProfilesSortNotifier : public Notifier<std::pair<ProfilesSort, SortMode>> {
public:
    explicit ProfilesSortNotifier(Container& container)
        : Notifier(container, {ProfilesSort::lastUpdate, SortMode::descending}) {}

    QString describeState() const override;

protected:
    void created() override;
};

}  // namespace quillon
