#include "features/profile/data/profile_repository_impl.hpp"

#include "core/model/stream_ops.hpp"
#include "core/utils/off_ui_thread.hpp"
#include "core/utils/private_files.hpp"
#include "core/utils/secure_random.hpp"
#include "features/profile/data/profile_data_mapper.hpp"
#include "features/profile/data/profile_data_source.hpp"
#include "features/profile/data/profile_parser.hpp"
#include "features/profile/data/profile_path_resolver.hpp"
#include "features/profile/model/profile_failure.hpp"
#include "features/settings/data/config_option_repository.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillon {

namespace {

QString urlTurn(const QString& url) {
    return QStringLiteral("url:") + url;
}
QString idTurn(const QString& id) {
    return QStringLiteral("id:") + id;
}

ProfileFailure unexpectedNow() {
    auto [error, trace] = currentFailure();
    return ProfileFailure::unexpected(std::move(error), trace);
}

ProfileFailure invalidConfig(const Failure& engineFailure) {
    return ProfileInvalidConfigFailure{engineFailure.toString(), std::nullopt};
}

std::optional<QString> overrideOf(const ProfileEntriesCompanion& changes) {
    return changes.profileOverride.valueOr(std::nullopt);
}

// A remote import hands the failure of its parse and check over as it is;
// a failed write (a database error) becomes an unexpected one.
Failure handedOver(const Failure& failure) {
    if (failure.is<ProfileFailure>()) return failure;
    return ProfileFailure::unexpected(failure);
}

}  // namespace

ProfileRepositoryImpl::ProfileRepositoryImpl(Container& container, ProfileDataSource& dataSource,
                                             ProfilePathResolver& paths,
                                             PelmarkCoreService& coreService,
                                             ConfigOptionRepository& options, ProfileParser& parser)
    : ProfileRepository(container),
      m_dataSource(dataSource),
      m_paths(paths),
      m_coreService(coreService),
      m_options(options),
      m_parser(parser) {
    setReleased(
        ProfileFailure::unexpected(PlainError{QStringLiteral("the profile repository is gone")}));
}

// Its provider owns it, not the container: it marks itself before its
// members go.
ProfileRepositoryImpl::~ProfileRepositoryImpl() {
    markEnding();
}

namespace {

// "<id>.tmp.json" or "<id>.tmp.json.<n>", with an id of at least one character.
bool isTemporaryProfileFile(QStringView name) {
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype end = name.size();
    while (end > 0 && digit(name[end - 1])) --end;
    if (end < name.size() && end > 0 && name[end - 1] == u'.') name = name.first(end - 1);
    constexpr QStringView suffix = u".tmp.json";
    return name.size() > suffix.size() && name.endsWith(suffix);
}

}  // namespace

FallibleFlow<void> ProfileRepositoryImpl::init() {
    try {
        PrivateFiles::makeDirectory(m_paths.directory());
        // Downloads and local imports killed mid-write: of the temporary
        // files "<id>.tmp.json" and the line files "<id>.tmp.json.<n>".
        PrivateFiles::removeLeftovers(m_paths.directory(), isTemporaryProfileFile);
    } catch (...) {
        co_return fail(unexpectedNow());
    }
    co_return Result<void>();
}

Stream<Result<std::vector<ProfileEntity>>> ProfileRepositoryImpl::watchAll(ProfilesSort sort,
                                                                           SortMode sortMode) {
    return mapResults(
        m_dataSource.watchAll(sort, sortMode),
        [](const std::vector<ProfileEntry>& rows) {
            std::vector<ProfileEntity> profiles;
            profiles.reserve(rows.size());
            for (const auto& row : rows) profiles.push_back(ProfileEntryMapper::toEntity(row));
            return profiles;
        },
        [](const Failure& error, const QString& trace) {
            return ProfileFailure::unexpected(error, trace);
        });
}

FallibleFlow<std::optional<RemoteProfileEntity>> ProfileRepositoryImpl::storedProfile(QString url) {
    auto lookup = m_dataSource.getByUrl(url);
    const auto row = co_await std::move(lookup);
    if (!row) co_return fail(ProfileFailure::unexpected(row.error()));
    std::optional<RemoteProfileEntity> stored;
    std::optional<ProfileFailure> unreadable;
    try {
        if (*row) {
            const ProfileEntity entity = ProfileEntryMapper::toEntity(**row);
            if (const auto* remote = entity.as<RemoteProfileEntity>()) stored = *remote;
        }
    } catch (...) {
        unreadable = unexpectedNow();
    }
    if (unreadable) co_return fail(*unreadable);
    co_return stored;
}

FallibleFlow<void> ProfileRepositoryImpl::upsertRemote(QString url,
                                                       std::optional<UserOverride> userOverride) {
    // One import per address at a time, so two of a new address can't make
    // two rows.
    auto waitForUrl = m_turns.take(urlTurn(url));
    const auto urlTaken = co_await std::move(waitForUrl);
    auto lookup = storedProfile(url);
    auto stored = co_await std::move(lookup);
    if (!stored) co_return fail(stored.error());

    const QString id = *stored ? (*stored)->id : SecureRandom::uuidV4();
    auto waitForId = m_turns.take(idTurn(id));
    const auto turn = co_await std::move(waitForId);
    if (*stored) {
        // What the operations before this one left of the profile.
        auto again = storedProfile(url);
        stored = co_await std::move(again);
        if (!stored) co_return fail(stored.error());
        if (!*stored || (*stored)->id != id) {
            logger().debug(QStringLiteral("profile [%1] was deleted meanwhile").arg(id));
            co_return Result<void>();
        }
    }
    const QString file = m_paths.file(id);
    const QString temp = m_paths.tempFile(id);
    // The previous download goes before anything is fetched, its link-line
    // parts with it; deleting is file work, done off the UI thread.
    auto removing =
        offUiThread([temp, folder = m_paths.directory()] { removeDownloads(temp, folder); });
    co_await std::move(removing);

    if (*stored) {
        RemoteProfileEntity profile = **stored;
        if (userOverride) profile.userOverride = userOverride;
        auto store = parseCheckWrite(m_parser.updateRemote(profile, temp), file, temp, id);
        const auto written = co_await std::move(store);
        if (!written) co_return fail(handedOver(written.error()));
        co_return Result<void>();
    }

    // A new profile that is not stored in the end leaves no files behind.
    std::optional<Failure> failure;
    try {
        auto insert = insertRemote(id, url, userOverride);
        const auto inserted = co_await std::move(insert);
        if (!inserted) failure = inserted.error();
    } catch (...) {
        removeFiles(id);
        throw;
    }
    if (!failure) co_return Result<void>();
    removeFiles(id);
    co_return fail(*failure);
}

FallibleFlow<void> ProfileRepositoryImpl::insertRemote(QString id, QString url,
                                                       std::optional<UserOverride> userOverride) {
    const QString temp = m_paths.tempFile(id);
    auto store =
        parseCheckWrite(m_parser.addRemote(id, temp, url, userOverride), m_paths.file(id), temp);
    const auto stored = co_await std::move(store);
    if (!stored) co_return fail(handedOver(stored.error()));
    co_return Result<void>();
}

FallibleFlow<void> ProfileRepositoryImpl::parseCheckWrite(
    FallibleFlow<ProfileEntriesCompanion> parse, QString file, QString temp,
    std::optional<QString> editing) {
    const auto changes = co_await std::move(parse);
    if (!changes) co_return fail(changes.error());
    auto check = validateConfig(file, temp, overrideOf(*changes));
    const auto valid = co_await std::move(check);
    if (!valid) co_return fail(valid.error());
    auto write = editing ? m_dataSource.edit(*editing, *changes) : m_dataSource.insert(*changes);
    const auto written = co_await std::move(write);
    if (!written) co_return fail(written.error());
    co_return Result<void>();
}

FallibleFlow<void> ProfileRepositoryImpl::addLocal(QString content,
                                                   std::optional<UserOverride> userOverride) {
    const QString id = SecureRandom::uuidV4();
    auto waitForId = m_turns.take(idTurn(id));
    const auto turn = co_await std::move(waitForId);
    const QString file = m_paths.file(id);
    const QString temp = m_paths.tempFile(id);

    std::optional<ProfileFailure> failure;
    bool inserted = false;
    try {
        PrivateFiles::write(temp, content.toUtf8());
        auto store =
            parseCheckWrite(m_parser.addLocal(content, id, temp, userOverride), file, temp);
        const auto stored = co_await std::move(store);
        if (!stored) throw FailureException(stored.error());
        inserted = true;
    } catch (...) {
        failure = unexpectedNow();
    }
    // The configuration lives on only in the profile file.
    try {
        removeDownloads(id);
    } catch (...) {
        if (!failure) failure = unexpectedNow();
    }
    if (!inserted) removeFiles(id);
    if (failure) co_return fail(*failure);
    co_return Result<void>();
}

FallibleFlow<void> ProfileRepositoryImpl::validateConfig(QString path, QString tempPath,
                                                         std::optional<QString> profileOverride) {
    const auto options = m_options.fullOptionsOverrided(profileOverride);
    if (!options)
        co_return fail(ProfileFailure(ProfileInvalidConfigFailure{std::nullopt, options.error()}));
    auto change = m_coreService.changeOptions(*options);
    const auto changed = co_await std::move(change);
    if (!changed) co_return fail(invalidConfig(changed.error()));
    auto check = m_coreService.validateConfigByPath(path, tempPath);
    const auto checked = co_await std::move(check);
    if (!checked) co_return fail(invalidConfig(checked.error()));
    PrivateFiles::restrict(path);
    co_return Result<void>();
}

FallibleFlow<void> ProfileRepositoryImpl::setAsActive(QString id) {
    auto waitForId = m_turns.take(idTurn(id));
    const auto turn = co_await std::move(waitForId);
    ProfileEntriesCompanion changes;
    changes.active = true;
    auto write = m_dataSource.edit(id, changes);
    const auto written = co_await std::move(write);
    if (!written) co_return fail(ProfileFailure::unexpected(written.error()));
    co_return Result<void>();
}

FallibleFlow<void> ProfileRepositoryImpl::deleteById(QString id, bool active) {
    auto waitForId = m_turns.take(idTurn(id));
    const auto turn = co_await std::move(waitForId);
    auto removing = m_dataSource.deleteById(id, active);
    const auto removed = co_await std::move(removing);
    if (!removed) co_return fail(ProfileFailure::unexpected(removed.error()));

    std::optional<ProfileFailure> failure;
    QFile file(m_paths.file(id));
    if (!file.exists())
        failure = ProfileFailure::unexpected(
            PlainError{QStringLiteral("the profile file of %1 is missing").arg(id)});
    else if (!file.remove())
        failure = ProfileFailure::unexpected(
            PlainError{QStringLiteral("can't delete the profile file of %1").arg(id)});
    // The downloads hold server credentials too.
    try {
        removeDownloads(id);
    } catch (...) {
        if (!failure) failure = unexpectedNow();
    }
    if (failure) co_return fail(*failure);
    co_return Result<void>();
}

void ProfileRepositoryImpl::removeDownloads(const QString& id) const {
    removeDownloads(m_paths.tempFile(id), m_paths.directory());
}

void ProfileRepositoryImpl::removeDownloads(const QString& temp, const QString& directory) {
    PrivateFiles::removeIfExists(temp);
    const QString prefix = QFileInfo(temp).fileName() + QLatin1Char('.');
    const QDir folder(directory);
    for (const QString& name : folder.entryList({prefix + QLatin1Char('*')}, QDir::Files)) {
        bool numbered = false;
        name.mid(prefix.size()).toUInt(&numbered);
        if (numbered) PrivateFiles::removeIfExists(folder.filePath(name));
    }
}

void ProfileRepositoryImpl::removeFiles(const QString& id) const {
    try {
        PrivateFiles::removeIfExists(m_paths.file(id));
        removeDownloads(id);
    } catch (...) {
        logger().warning(QStringLiteral("could not remove the files of [%1]").arg(id),
                         currentFailure().first);
    }
}

}  // namespace quillon
