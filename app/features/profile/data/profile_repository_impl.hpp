#pragma once

#include "core/logger/logger.hpp"
#include "core/utils/keyed_turns.hpp"
#include "features/profile/data/profile_repository.hpp"

#include <memory>
#include <optional>

namespace quillon {

class ConfigOptionRepository;
class PelmarkCoreService;
class ProfileDataSource;
class ProfileParser;
class ProfilePathResolver;
struct ProfileEntriesCompanion;

// Profiles in the database, their files under "configs" (owner only), each
// configuration checked by the engine. Operations on one profile run one
// after another, so they never share its temporary file. The holders it
// points at go only with the container, whose going ends its flows too.
class ProfileRepositoryImpl : public ProfileRepository, public InfraLogger {
public:
    ProfileRepositoryImpl(Container& container, ProfileDataSource& dataSource,
                          ProfilePathResolver& paths, PelmarkCoreService& coreService,
                          ConfigOptionRepository& options, ProfileParser& parser);
    ~ProfileRepositoryImpl() override;

    FallibleFlow<void> init() override;
    Stream<Result<std::vector<ProfileEntity>>> watchAll(ProfilesSort sort,
                                                        SortMode sortMode) override;
    FallibleFlow<void> upsertRemote(QString url, std::optional<UserOverride> userOverride) override;
    FallibleFlow<void> addLocal(QString content, std::optional<UserOverride> userOverride) override;
    FallibleFlow<void> validateConfig(QString path, QString tempPath,
                                      std::optional<QString> profileOverride) override;
    FallibleFlow<void> setAsActive(QString id) override;
    FallibleFlow<void> deleteById(QString id, bool active) override;

private:
    // The temporary file and the downloads of its link lines; throws.
    void removeDownloads(const QString& id) const;
    static void removeDownloads(const QString& tempFile, const QString& folder);
    // Every file of a profile that was not stored; failures are only logged.
    void removeFiles(const QString& id) const;
    // Parses an import, has the engine check it and writes its row: over the
    // profile `editing` when given, else as a new one. The failure of the
    // first step that fails, the write's as the database gave it.
    FallibleFlow<void> parseCheckWrite(FallibleFlow<ProfileEntriesCompanion> parse, QString file,
                                       QString temp, std::optional<QString> editing = std::nullopt);
    // Downloads, checks and stores a new remote profile.
    FallibleFlow<void> insertRemote(QString id, QString url,
                                    std::optional<UserOverride> userOverride);
    // The remote profile stored for exactly `url`, if any.
    FallibleFlow<std::optional<RemoteProfileEntity>> storedProfile(QString url);

    ProfileDataSource& m_dataSource;
    ProfilePathResolver& m_paths;
    PelmarkCoreService& m_coreService;
    ConfigOptionRepository& m_options;
    ProfileParser& m_parser;
    KeyedTurns m_turns;
};

}  // namespace quillon
