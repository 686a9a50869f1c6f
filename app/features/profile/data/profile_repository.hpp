#pragma once

#include "core/model/stream.hpp"
#include "core/state/holder.hpp"
#include "features/profile/model/profile_entity.hpp"
#include "features/profile/model/profiles_sort.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace quillon {

// The one entry point for storing and importing profiles. Every imported
// configuration is checked by the engine before a row is written. Results
// carry a ProfileFailure. Made by its provider, which owns it.
class ProfileRepository : public Holder {
public:
    using Holder::Holder;

    // Creates the profile folder (owner only) when it is missing.
    virtual FallibleFlow<void> init() = 0;
    // The whole list again after every change of the table: the active
    // profile first, then the usable ones, then the rest, each group by last
    // update in the direction of `sortMode`. Errors arrive as failures and
    // the stream goes on.
    virtual Stream<Result<std::vector<ProfileEntity>>> watchAll(
        ProfilesSort sort = ProfilesSort::lastUpdate, SortMode sortMode = SortMode::ascending) = 0;
    // Imports the remote profile at `url`, or refreshes the one stored for
    // it; `userOverride` replaces the stored one when given. An engine that
    // cannot be reached raises its error instead of failing.
    virtual FallibleFlow<void> upsertRemote(QString url,
                                            std::optional<UserOverride> userOverride = {}) = 0;
    // Adds a local profile from a configuration text; every failure is an
    // unexpected one wrapping the failure of the step.
    virtual FallibleFlow<void> addLocal(QString content,
                                        std::optional<UserOverride> userOverride = {}) = 0;
    // Has the engine check `tempPath` with the profile's override applied to
    // the engine options, and write its parsed form to `path`.
    virtual FallibleFlow<void> validateConfig(QString path, QString tempPath,
                                              std::optional<QString> profileOverride) = 0;
    virtual FallibleFlow<void> setAsActive(QString id) = 0;
    // Deletes the row (another becomes active when `active` was true), then
    // every file of the profile.
    virtual FallibleFlow<void> deleteById(QString id, bool active) = 0;
};

// The process's profile repository, ready once its folder exists; start-up
// waits for it. A failed set-up is its failure state.
class ProfileRepositoryProvider : public AsyncNotifier<std::shared_ptr<ProfileRepository>> {
public:
    explicit ProfileRepositoryProvider(Container& container);

    // For tests: a provider that is ready with `repository`.
    static std::unique_ptr<ProfileRepositoryProvider> ready(
        Container& container, std::shared_ptr<ProfileRepository> repository);

    // The ready repository; throws while it is not ready.
    ProfileRepository& repository() const;

protected:
    FallibleFlow<std::shared_ptr<ProfileRepository>> build() override;

private:
    std::shared_ptr<ProfileRepository> m_given;
};

// The provider's holder, made on first use and kept.
ProfileRepositoryProvider& profileRepositoryProvider(Container& container);

}  // namespace quillon
