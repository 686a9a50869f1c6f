/*
 * Decides whether a newer release should be offered and publishes each step as state. A check
 * reads the running build's info, then the latest release from the repository, compares the
 * versions and finally consults the stored ignored version. Each outcome inside checking() passes
 * through one helper that sets the state and returns it, so the caller of check() and the
 * listeners see the same value. ignoreRelease() writes the preference that later checks read.
 */
#include "features/app_update/notifier/app_update_notifier.hpp"

#include "core/app_info/app_info.hpp"
#include "core/utils/semantic_version.hpp"
#include "features/app_update/data/app_update_repository.hpp"

namespace quillon {

AppUpdateNotifier::AppUpdateNotifier(Container& c) : Notifier(c, AppUpdateStateInitial{}) {}

const PreferenceAccessor<std::optional<QString>, QString>&
AppUpdateNotifier::ignoredReleaseVersion() {
    // Built once, on the first call, and shared by all callers. No stored value means that no
    // release is ignored.
    static const auto accessor = PreferencesNotifier<std::optional<QString>, QString>::create({
        .key = QStringLiteral("ignored_release_version"),
        .defaultValue = std::nullopt,
        .mapFrom = [](const QString& text) -> std::optional<QString> { return text; },
        .mapTo = [](const std::optional<QString>& version) { return version; },
    });
    return accessor;
}

namespace {

// A free function that takes the running check by value: it owns the task and touches nothing of
// the notifier after the wait, so it can still answer once the notifier is gone. An empty outcome
// then becomes an error state without a cause.
QCoro::Task<AppUpdateState> orUnexpected(QCoro::Task<std::optional<AppUpdateState>> checking) {
    const auto outcome = co_await std::move(checking);
    co_return outcome.value_or(AppUpdateState(AppUpdateStateError{AppUpdateFailure::unexpected()}));
}

}  // namespace

// A wrapper: the state has no empty form for a check whose holder went.
QCoro::Task<AppUpdateState> AppUpdateNotifier::check() {
    return orUnexpected(checking());
}

Flow<std::optional<AppUpdateState>> AppUpdateNotifier::checking() {
    logger().debug(QStringLiteral("checking for update"));
    setState(AppUpdateStateChecking{});

    auto finish = [this](AppUpdateState next) {
        setState(next);
        return next;
    };

    const Result<AppInfoEntity> info = co_await container().get<AppInfo>().future();
    if (!info) co_return finish(AppUpdateStateError{AppUpdateFailure::unexpected(info.error())});
    // Other kinds of release stop here, before a request is made.
    if (info->release != Release::general) {
        logger().debug(QStringLiteral("custom update checkers are not allowed for [%1] release")
                           .arg(releaseName(info->release)));
        co_return finish(AppUpdateStateDisabled{});
    }

    const Result<RemoteVersionEntity> latest =
        co_await container().get<AppUpdateRepositoryProvider>().repository().getLatestVersion();
    if (!latest) {
        logger().warning(QStringLiteral("failed to get latest version"), latest.error());
        // A failure that is already an AppUpdateFailure is passed on as it is; wrapping it again
        // would bury its own error one level deeper.
        const auto* known = latest.error().as<AppUpdateFailure>();
        co_return finish(
            AppUpdateStateError{known ? *known : AppUpdateFailure::unexpected(latest.error())});
    }

    const RemoteVersionEntity& remote = *latest;
    // Parsing can throw on either version. After the try exactly one of these two is filled, so
    // newer may be read only once caught has been ruled out.
    std::optional<bool> newer;
    std::optional<std::pair<Failure, QString>> caught;
    try {
        newer = SemanticVersion::parse(remote.version) > SemanticVersion::parse(info->version);
    } catch (...) {
        caught = currentFailure();
    }
    if (caught) {
        logger().warning(QStringLiteral("error parsing versions"), caught->first, caught->second);
        co_return finish(
            AppUpdateStateError{AppUpdateFailure::unexpected(caught->first, caught->second)});
    }
    // An equal or older remote version ends here too: running 1.3.0 against a published 1.2.0 is
    // not an update.
    if (!*newer) {
        logger().info(QStringLiteral("already using latest version[%1], remote: [%2]")
                          .arg(info->version, remote.version));
        co_return finish(AppUpdateStateNotAvailable{});
    }
    // Compared as exact text, so ignoring 1.5.0 does not hide a later 1.6.0.
    if (ignoredReleaseVersion().get(container()).state() == remote.version) {
        logger().debug(QStringLiteral("ignored release [%1]").arg(remote.version));
        co_return finish(AppUpdateStateIgnored{remote});
    }
    logger().debug(QStringLiteral("new version available: ") + remote.toString());
    co_return finish(AppUpdateStateAvailable{remote});
}

Flow<> AppUpdateNotifier::ignoreRelease(RemoteVersionEntity versionInfo) {
    logger().debug(QStringLiteral("ignoring release [%1]").arg(versionInfo.version));
    // Copied out because versionInfo is moved into the state below. The state changes only after
    // the preference is written, so a write that throws leaves it as it was.
    const std::optional<QString> version = versionInfo.version;
    co_await ignoredReleaseVersion().get(container()).update(version);
    setState(AppUpdateStateIgnored{std::move(versionInfo)});
}

}  // namespace quillon
