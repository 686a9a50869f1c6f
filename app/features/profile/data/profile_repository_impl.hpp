#pragma once

#include "core/logger/logger.hpp"
#include "core/utils/keyed_turns.hpp"
#include "core/utils/lifeline.hpp"
#include "features/profile/data/profile_repository.hpp"

#include <memory>
#include <optional>

namespace quillon {

class ConfigOptionRepository;
class ProfileFailure;
class PelmarkCoreService;
class ProfileDataSource;
class ProfileParser;
class ProfilePathResolver;
struct ProfileEntriesCompanion;

// Profiles in the database, their files under "configs" (owner only), each
// configuration checked by the engine. Operations on one profile run one
// after another, so they never share its temporary file.
class ProfileRepositoryImpl : public ProfileRepository, public InfraLogger {
public:
    ProfileRepositoryImpl(ProfileDataSource& dataSource, ProfilePathResolver& paths,
                          PelmarkCoreService& coreService, ConfigOptionRepository& options,
                          ProfileParser& parser);

    Fallible<void> init() override;
    Stream<Result<std::vector<ProfileEntity>>> watchAll(ProfilesSort sort,
                                                        SortMode sortMode) override;
    Fallible<void> upsertRemote(QString url, std::optional<UserOverride> userOverride) override;
    Fallible<void> addLocal(QString content, std::optional<UserOverride> userOverride) override;
    Fallible<void> validateConfig(QString path, QString tempPath,
                                  std::optional<QString> profileOverride) override;
    Fallible<void> setAsActive(QString id) override;
    Fallible<void> deleteById(QString id, bool active) override;

private:
    // The temporary file and the downloads of its link lines; throws.
    void removeDownloads(const QString& id) const;
    static void removeDownloads(const QString& tempFile, const QString& folder);
    // Every file of a profile that was not stored; failures are only logged.
    void removeFiles(const QString& id) const;
    // The flows behind the operations of the same names.
    Fallible<void> importRemote(QString url, std::optional<UserOverride> userOverride);
    Fallible<void> importLocal(QString content, std::optional<UserOverride> userOverride);
    Fallible<void> checkConfig(QString path, QString tempPath,
                               std::optional<QString> profileOverride);
    Fallible<void> activate(QString id);
    Fallible<void> deleteProfile(QString id, bool active);
    // Parses an import, has the engine check it and writes its row: over the
    // profile `editing` when given, else as a new one. The failure of the
    // first step that fails, the write's as the database gave it.
    Fallible<void> parseCheckWrite(Fallible<ProfileEntriesCompanion> parse, QString file, QString temp,
                                   std::optional<QString> editing = std::nullopt);
    // Downloads, checks and stores a new remote profile.
    Fallible<void> insertRemote(QString id, QString url, std::optional<UserOverride> userOverride);
    // The remote profile stored for exactly `url`, if any.
    Fallible<std::optional<RemoteProfileEntity>> storedProfile(QString url);

    static ProfileFailure released();

    // No holder, so no Flow: every wait of its flows goes through `life(...)`.
    // What a flow's waits ask. At exit the database hands its waiters their
    // results while the container takes its holders down: this repository and
    // the holders it points at (made after the holder that owns it) may be
    // gone by then, and the flow ends without touching them.
    std::shared_ptr<const bool> m_token = std::make_shared<const bool>(true);
    const Lifeline m_life;
    ProfileDataSource& m_dataSource;
    ProfilePathResolver& m_paths;
    PelmarkCoreService& m_coreService;
    ConfigOptionRepository& m_options;
    ProfileParser& m_parser;
    KeyedTurns m_turns;
};

}  // namespace quillon
