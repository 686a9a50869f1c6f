/*
 * Brings the application up as a chain of awaited steps, each started only when the one before it
 * has ended, so a later step can rely on what earlier ones opened. Services report failure as a
 * Result; the small helpers at the top turn that into a raised FailureException, which init
 * catches, logs with the step's label and raises again. Step bodies that need a service ask for it
 * through container(), so abandon() takes effect at the next lookup. The running sequence holds a
 * shared pointer to its Bootstrap and so keeps it alive until the end.
 */
#include "bootstrap/bootstrap.hpp"

#include "core/analytics/analytics_controller.hpp"
#include "core/app_info/app_info.hpp"
#include "core/directories/app_directories.hpp"
#include "core/localization/translations_notifier.hpp"
#include "core/logger/logger.hpp"
#include "core/logger/logger_controller.hpp"
#include "core/preferences/general_preferences.hpp"
#include "core/preferences/preferences_migration.hpp"
#include "core/preferences/preferences_store.hpp"
#include "core/preferences/protected_preferences_store.hpp"
#include "core/utils/time_limit.hpp"
#include "features/auto_start/notifier/auto_start_notifier.hpp"
#include "features/log/data/log_path_resolver.hpp"
#include "features/log/data/log_repository.hpp"
#include "features/profile/data/profile_repository.hpp"
#include "features/profile/notifier/active_profile.hpp"
#include "features/system_tray/notifier/system_tray_notifier.hpp"
#include "features/window/notifier/window_notifier.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"

namespace quillon {

namespace {

constexpr NamedLogger log{u"bootstrap"};

// The value of a holder's build, or its failure raised.
template <class T>
QCoro::Task<T> valueOf(QCoro::Task<Result<T>> future) {
    auto result = co_await std::move(future);
    if (!result) throw FailureException(result.error());
    co_return std::move(*result);
}
QCoro::Task<> succeeded(QCoro::Task<Result<void>> task) {
    const auto result = co_await std::move(task);
    if (!result) throw FailureException(result.error());
}
template <class T>
QCoro::Task<> reached(QCoro::Task<Result<T>> future) {
    // The value is dropped: the caller only needs the build to have finished. A failure still
    // comes through, raised by valueOf.
    co_await valueOf(std::move(future));
}

// The same for a holder's build.
template <class T>
QCoro::Task<T> valueOf(FallibleFlow<T> future) {
    return valueOf(std::move(future).task());
}
template <class T>
QCoro::Task<> reached(FallibleFlow<T> future) {
    return reached(std::move(future).task());
}

// The settings store. The store of the secret settings starts opening beside
// it, but its first keyring call sets up the session with the keyring (some
// 15 ms), so the window does not wait for it: start-up waits for it after the
// window step, before any step that makes a secret setting's holder.
QCoro::Task<std::shared_ptr<platform::KeyValueStore>> openStores(Container& c) {
    c.get<ProtectedPreferencesStore>();
    co_return co_await valueOf(c.get<PreferencesStore>().future());
}

QCoro::Task<> migrate(std::shared_ptr<platform::KeyValueStore> store) {
    // A local of the coroutine, so it stays alive while its own migrate is suspended.
    PreferencesMigration migration(std::move(store));
    try {
        co_await migration.migrate();
    } catch (...) {
        const auto [error, stackTrace] = currentFailure();
        log().error(QStringLiteral("preferences migration failed"), error, stackTrace);
        // Raised again so that init sees the step fail and start-up ends; swallowed here, it would
        // let later steps run on settings that may be only partly migrated.
        throw;
    }
}

// The log files step: a file that cannot be emptied never keeps the user out.
QCoro::Task<> prepareLogFiles(QCoro::Task<Result<std::shared_ptr<LogRepository>>> future) {
    const auto result = co_await std::move(future);
    // Only a failed Result is forgiven. An exception raised while waiting still passes through and
    // ends start-up.
    if (!result) log().warning(QStringLiteral("log files not prepared, going on"), result.error());
}

QString enabled(bool on) { return on ? QStringLiteral("Enabled") : QStringLiteral("Disabled"); }

}  // namespace

LoggingStages LoggingStages::controller() {
    return {&LoggerController::preInit, &LoggerController::init, &LoggerController::postInit};
}

Bootstrap::Bootstrap(Container& container, std::shared_ptr<TaskClock> clock, LoggingStages logging)
    : m_container(&container), m_clock(std::move(clock)), m_logging(std::move(logging)) {}

std::shared_ptr<Bootstrap> Bootstrap::make(Container& container, std::shared_ptr<TaskClock> clock,
                                           LoggingStages logging) {
    // The constructor is private, so make_shared cannot reach it.
    return std::shared_ptr<Bootstrap>(new Bootstrap(container, std::move(clock), std::move(logging)));
}

Container& Bootstrap::container() const {
    // The QPointer turns null by itself once the container is destroyed; the flag covers the time
    // before that, while the container still exists but is being taken down. In an unguarded step
    // the exception ends start-up; in a guarded one it is swallowed, and the next lookup raises it
    // again.
    if (!m_container || m_abandoned)
        throw FailureException(PlainError{QStringLiteral("start-up abandoned: the application is gone")});
    return *m_container;
}

// shared_from_this works because make, the only way to create the object, puts it in a shared_ptr.
QCoro::Task<> Bootstrap::run() { return steps(shared_from_this()); }

// Void and value bodies need separate branches, since there is no optional<void> to hold a result.
// Both leave by co_return inside the try, so the lines after the handler run only after a failure
// and find `caught` filled.
template <class T>
QCoro::Task<T> Bootstrap::init(QString label, std::function<QCoro::Task<T>()> body,
                               std::optional<std::chrono::milliseconds> timeout) {
    QElapsedTimer stopwatch;
    stopwatch.start();
    log().info(QStringLiteral("initializing [%1]").arg(label));
    std::optional<std::pair<Failure, QString>> caught;
    try {
        if constexpr (std::is_void_v<T>) {
            // A false or empty answer from withinTimeLimit means the limit passed first, and it is
            // turned into an ordinary failure. With guardLimit the message ends in "no result
            // within 1000ms".
            if (!timeout) {
                co_await body();
            } else if (!co_await withinTimeLimit(body(), *timeout, m_clock)) {
                throw FailureException(
                    PlainError{QStringLiteral("no result within %1ms").arg(timeout->count())});
            }
            log().debug(QStringLiteral("[%1] initialized in %2ms").arg(label).arg(stopwatch.elapsed()));
            co_return;
        } else {
            std::optional<T> value;
            if (!timeout) {
                value.emplace(co_await body());
            } else {
                value = co_await withinTimeLimit(body(), *timeout, m_clock);
                if (!value)
                    throw FailureException(
                        PlainError{QStringLiteral("no result within %1ms").arg(timeout->count())});
            }
            log().debug(QStringLiteral("[%1] initialized in %2ms").arg(label).arg(stopwatch.elapsed()));
            co_return std::move(*value);
        }
    } catch (...) {
        caught = currentFailure();
    }
    log().error(QStringLiteral("[%1] error initializing").arg(label), caught->first, caught->second);
    // The trace travels with the error, so whoever catches it can still log where the failure
    // began.
    throw FailureException(caught->first, caught->second);
}

// A body that needs 1400 ms is logged as failed at about 1000 ms, and the next step starts then
// instead of waiting for the rest.
QCoro::Task<> Bootstrap::safeInit(QString label, std::function<QCoro::Task<>()> body) {
    try {
        co_await init<void>(std::move(label), std::move(body), guardLimit);
    } catch (...) {
        // Logged by init; start-up goes on without it.
    }
}

QCoro::Task<> Bootstrap::steps(std::shared_ptr<Bootstrap> self) {
    // Comes first because every init call below already logs.
    self->m_logging.preInit();
    Logger::installErrorHooks();
    QElapsedTimer stopwatch;
    stopwatch.start();

    auto directories = self->init<Directories>(QStringLiteral("directories"), [self] {
        return valueOf(self->container().get<AppDirectories>().future());
    });
    co_await std::move(directories);
    // The path is asked for after the directories step, so that step's own records are made in the
    // first logging stage, before there is a log file to write to.
    self->m_logFile = self->container().get<LogPathResolver>().appFile();
    self->m_logging.init(self->m_logFile);
    auto appInfo = self->init<AppInfoEntity>(
        QStringLiteral("app info"), [self] { return valueOf(self->container().get<AppInfo>().future()); });
    // Kept as a local for the whole sequence: it is written to the log only after the logger
    // controller step.
    const AppInfoEntity info = co_await std::move(appInfo);
    auto preferences = self->init<std::shared_ptr<platform::KeyValueStore>>(
        QStringLiteral("preferences"),
        [self] { return openStores(self->container()); });
    const auto store = co_await std::move(preferences);
    // Awaited outside init, so it has no label or timing, but a failure still ends start-up. The
    // value is true unless the setting holds false, so a first start with no stored choice runs
    // the analytics step too.
    const bool analytics = co_await valueOf(self->container().get<AnalyticsController>().future());
    if (analytics) {
        auto step = self->init<void>(QStringLiteral("analytics"), [self] {
            // The state is already true here, so enableAnalytics writes no setting: it adds the
            // log printer and starts the reporter.
            return succeeded(self->container().get<AnalyticsController>().enableAnalytics());
        });
        co_await std::move(step);
    }
    // Works on the store opened above and needs nothing else from the container. It has to stay
    // ahead of the window step and those after it, so that holders first made there read migrated
    // settings.
    auto migration =
        self->init<void>(QStringLiteral("preferences migration"), [store] { return migrate(store); });
    co_await std::move(migration);
    auto window = self->init<void>(QStringLiteral("window controller"), [self] {
        return reached(self->container().get<WindowNotifier>().future());
    });
    co_await std::move(window);
    // A plain wait without label or time limit. If the secret settings cannot be opened, start-up
    // ends here, with the window step already done.
    auto secrets = reached(self->container().get<ProtectedPreferencesStore>().future());
    co_await std::move(secrets);

    // Read for the log only: the steps below are the same whether it is on or off.
    const bool silent = Preferences::silentStart().get(self->container()).state();
    log().debug(QStringLiteral("silent start [%1]").arg(enabled(silent)));
    if (silent) log().debug(QStringLiteral("silent start, remain hidden accessible via tray"));

    auto autoStart = self->init<void>(QStringLiteral("auto start service"), [self] {
        return reached(self->container().get<AutoStartNotifier>().future());
    });
    co_await std::move(autoStart);
    auto logFiles = self->init<void>(QStringLiteral("logs repository"), [self] {
        return prepareLogFiles(self->container().get<LogRepositoryProvider>().future());
    });
    co_await std::move(logFiles);
    auto logLevel =
        self->init<void>(QStringLiteral("logger controller"), [self] { return self->m_logging.postInit(); });
    co_await std::move(logLevel);
    log().info(info.format());
    auto profiles = self->init<void>(QStringLiteral("profile repository"), [self] {
        return reached(profileRepositoryProvider(self->container()).future());
    });
    co_await std::move(profiles);
    auto translations = self->init<void>(QStringLiteral("translations"), [self] {
        return reached(self->container().get<TranslationsNotifier>().future());
    });
    co_await std::move(translations);
    auto activeProfile = self->safeInit(QStringLiteral("active profile"), [self] {
        return reached(activeProfileProvider(self->container()).future());
    });
    co_await std::move(activeProfile);
    // Unguarded and without a time limit: the core may take as long as it needs, and if it fails
    // the tray step is never reached.
    auto core = self->init<void>(QStringLiteral("pelmark-core"),
                                 [self] { return self->container().get<PelmarkCoreService>().init(); });
    co_await std::move(core);
    auto tray = self->safeInit(QStringLiteral("system tray"), [self] {
        return reached(self->container().get<SystemTrayNotifier>().future());
    });
    co_await std::move(tray);

    // Counted from just after the error hooks were installed, so it includes the waits made
    // outside init. An unguarded failure skips this line.
    log().info(QStringLiteral("bootstrap took [%1ms]").arg(stopwatch.elapsed()));
}

}  // namespace quillon
