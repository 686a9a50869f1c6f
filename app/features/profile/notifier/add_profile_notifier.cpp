/*
 * Runs the managed-profile operations as sequences of awaited repository calls. A sync imports
 * first and activates next; the subscription sync then deletes the other profiles, so nothing old
 * goes before the new profile is in place. currentProfiles() supplies the lists and deleteEach()
 * does the deleting for both the sync and the clearing. A failed import is thrown to the caller,
 * whereas failed deletions are only logged.
 */
#include "features/profile/notifier/add_profile_notifier.hpp"

#include "core/directories/app_directories.hpp"
#include "core/model/stream_ops.hpp"
#include "core/utils/private_files.hpp"
#include "core/utils/ref_life_cycle.hpp"
#include "core/utils/warn_on_failure.hpp"
#include "features/profile/data/profile_repository.hpp"

#include <QDir>
#include <QUrl>

namespace quillon {

namespace {

ProfileRepository& readyRepository(Container& c) {
    return profileRepositoryProvider(c).repository();
}

}  // namespace

// Drops user info, port, path and query, since a subscription address can carry credentials in
// them. Text without a host, such as "abc", gives the fixed wording instead.
QString managedAddressForLog(const QString& url) {
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.host().isEmpty()) return QStringLiteral("unreadable address");
    return parsed.scheme() + QStringLiteral("://") + parsed.host();
}

AddProfileNotifier& addProfileNotifierProvider(Container& container) {
    return container.get<AddProfileNotifier>();
}

AddProfileNotifier::AddProfileNotifier(Container& container) : Notifier(container, {}) {}

AddProfileNotifier::~AddProfileNotifier() {
    logger().debug(QStringLiteral("disposing"));
}

void AddProfileNotifier::created() {
    RefLifeCycle::disposeDelay(*this);
}

UserOverride AddProfileNotifier::managedSubscriptionOverride() {
    // The values go in by position: the first 1 is the version, the second an update interval of
    // one hour. Reordering the fields of UserOverride would silently shift them.
    return UserOverride{1, QString::fromLatin1(managedName), false, 1, std::nullopt, std::nullopt};
}

UserOverride AddProfileNotifier::cachedConfigOverride() {
    // No interval here, because the content becomes a local profile, which has no url to download
    // from again.
    return UserOverride{
        1, QString::fromLatin1(managedName), false, std::nullopt, std::nullopt, std::nullopt};
}

// Takes only the first list of a watching stream, so the result is a snapshot and callers must
// list again after a change. A failed read leaves as an exception, not as a Result.
Flow<std::vector<ProfileEntity>> AddProfileNotifier::currentProfiles() {
    auto listing = firstValue(
        readyRepository(container()).watchAll(ProfilesSort::lastUpdate, SortMode::descending));
    const auto profiles = co_await std::move(listing);
    if (!profiles) throw FailureException(profiles.error());
    co_return std::vector<ProfileEntity>(*profiles);
}

Flow<> AddProfileNotifier::clearAllProfiles() {
    co_await warnOnFailure(&logger(), removeAllProfiles(),
                           QStringLiteral("clear-all-profiles failed"));
}

// The repository is looked up again after each wait, never kept: it may be
// rebuilt meanwhile.
Flow<> AddProfileNotifier::syncManagedSubscription(QString url) {
    Logger& log = logger();
    log.info(QStringLiteral("syncing managed subscription [%1]").arg(managedAddressForLog(url)));

    auto import = readyRepository(container()).upsertRemote(url, managedSubscriptionOverride());
    const auto imported = co_await std::move(import);
    if (!imported) {
        log.warning(QStringLiteral("failed to sync managed subscription"), imported.error());
        throw FailureException(imported.error());
    }

    auto listing = currentProfiles();
    const auto profiles = co_await std::move(listing);
    std::optional<QString> managedId;
    // The import's result is used only for its failure, so the id is found through the url. The
    // match is on the exact text: a differing trailing slash would miss. Local profiles are
    // skipped.
    for (const auto& p : profiles)
        if (const auto* remote = p.as<RemoteProfileEntity>(); remote && remote->url == url) {
            managedId = remote->id;
            break;
        }
    if (!managedId)
        throw FailureException(
            PlainError{QStringLiteral("managed subscription profile not found after sync")});

    // Activation comes before any deletion; if it fails, the throw below leaves the other profiles
    // in the store.
    auto activate = readyRepository(container()).setAsActive(*managedId);
    const auto activated = co_await std::move(activate);
    if (!activated) throw FailureException(activated.error());
    log.info(QStringLiteral("managed profile [%1] marked active").arg(*managedId));

    // The earlier list predates the activation, so its active flags may be out of date, and
    // deleteEach() passes that flag to deleteById().
    auto relisting = currentProfiles();
    auto remaining = co_await std::move(relisting);
    auto deleting =
        deleteEach(std::move(remaining), *managedId, QStringLiteral("deleted stale profile [%1]"),
                   QStringLiteral("failed to delete stale profile [%1]"));
    co_await std::move(deleting);
}

Flow<> AddProfileNotifier::syncManagedLocalConfig(QString content) {
    Logger& log = logger();
    log.warning(QStringLiteral("syncing managed subscription from cached runtime config"));

    auto import = readyRepository(container()).addLocal(std::move(content), cachedConfigOverride());
    const auto imported = co_await std::move(import);
    if (!imported) {
        log.warning(QStringLiteral("failed to sync cached managed config"), imported.error());
        throw FailureException(imported.error());
    }

    // Unlike the import above, a failed activation does not reach the caller: it is logged and the
    // flow still ends normally, with the imported profile kept.
    auto activating =
        warnOnFailure(&log, activateNewest(), QStringLiteral("activate-most-recent failed"));
    co_await std::move(activating);
}

Flow<> AddProfileNotifier::activateNewest() {
    Logger& log = logger();
    auto listing = currentProfiles();
    const auto profiles = co_await std::move(listing);
    // An empty list is no failure; there is just nothing to activate.
    if (profiles.empty()) co_return;
    // The insert made the new profile the only active one, so it is first.
    const QString id = profiles.front().id();
    auto activate = readyRepository(container()).setAsActive(id);
    const auto activated = co_await std::move(activate);
    if (activated)
        log.info(QStringLiteral("profile [%1] marked active").arg(id));
    else
        log.warning(QStringLiteral("could not set just-added profile active"), activated.error());
}

Flow<> AddProfileNotifier::removeAllProfiles() {
    auto listing = currentProfiles();
    auto profiles = co_await std::move(listing);
    auto deleting = deleteEach(std::move(profiles), QString(),
                               QStringLiteral("deleted profile [%1] while clearing managed state"),
                               QStringLiteral("failed to delete profile [%1] while clearing"));
    co_await std::move(deleting);
    // Comes after every deletion has been tried. A profile that could not be deleted does not
    // prevent this, since deleteEach() logs the failure and goes on.
    clearRuntimeConfigs();
}

// The parameters are taken by value so that they live in the coroutine's own frame: `p` and the
// message texts are still used after each wait, when a caller's temporaries could be gone.
Flow<> AddProfileNotifier::deleteEach(std::vector<ProfileEntity> profiles, QString kept,
                                      QString deleted, QString failed) {
    Logger& log = logger();
    for (const auto& p : profiles) {
        if (p.id() == kept) continue;
        auto remove = readyRepository(container()).deleteById(p.id(), p.active());
        const auto removed = co_await std::move(remove);
        if (removed)
            log.info(deleted.arg(p.id()));
        else
            log.warning(failed.arg(p.id()), removed.error());
    }
}

// A throw from any step ends the cleanup at that point, leaves the remaining files and becomes a
// warning, so the calling flow still completes.
void AddProfileNotifier::clearRuntimeConfigs() {
    try {
        const auto& directories = container().get<AppDirectories>().state();
        if (!directories.hasValue())
            throw FailureException(
                PlainError{QStringLiteral("the working directory is not known")});
        const QDir working(directories.value().workingDir);
        PrivateFiles::removeIfExists(working.filePath(QStringLiteral("current-config.json")));
        // The names are collected before the first removal, so deleting does not disturb the loop.
        // Hidden is needed for names that start with a dot on Unix. Subdirectories are not
        // searched, and "a.runtime.json.bak" stays because the suffix must end the name.
        for (const QString& name : working.entryList(QDir::Files | QDir::Hidden))
            if (name.endsWith(QLatin1String(".runtime.json")))
                PrivateFiles::removeIfExists(working.filePath(name));
    } catch (...) {
        auto [error, trace] = currentFailure();
        logger().warning(QStringLiteral("clear runtime config cache failed"), error, trace);
    }
}

}  // namespace quillon
