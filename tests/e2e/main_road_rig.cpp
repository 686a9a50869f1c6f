/*
 * Builds the program inside a test process and plays the user's part against it. The constructor
 * points the environment at a temporary home and the local account service, starts the host, and
 * waits until the host's entry callback has connected the library and configured the container.
 * startUp() comes next: it loads the stores in order and puts watchers on the notifiers that the
 * sign-in and the tests drive. The host's log callback and the test share one trace behind a
 * mutex. Teardown takes down the container before the host and clears the environment last.
 */
#include "main_road_rig.hpp"

#include "bootstrap/composition_root.hpp"
#include "core/app_info/app_info.hpp"
#include "core/directories/app_directories.hpp"
#include "core/localization/translations_notifier.hpp"
#include "core/logger/logger_controller.hpp"
#include "core/preferences/debug_mode_notifier.hpp"
#include "core/preferences/preferences_migration.hpp"
#include "core/preferences/preferences_store.hpp"
#include "core/preferences/protected_preferences_store.hpp"
#include "core_harness.hpp"
#include "features/auth/data/auth_storage.hpp"
#include "features/auth/data/service_endpoints.hpp"
#include "features/auth/notifier/auth_notifier.hpp"
#include "features/auth/notifier/subscription_notifier.hpp"
#include "core/router/dialog/dialog_notifier.hpp"
#include "features/connection/notifier/connection_notifier.hpp"
#include "features/log/data/log_path_resolver.hpp"
#include "features/log/data/log_repository.hpp"
#include "features/profile/data/profile_repository.hpp"
#include "features/profile/notifier/active_profile.hpp"
#include "features/settings/data/config_options.hpp"
#include "host_log.hpp"
#include "pelmarkcore/core_link/core_interface_desktop.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"

#include <ctime>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QUrlQuery>

#include <QCoroNetworkReply>

#include <dlfcn.h>

namespace quillon::test {

using namespace std::chrono_literals;

namespace {

// The destructor unsets these by name. An address variable set in the constructor but not listed
// here would stay set for the next test in the process.
const char* const kServiceVariables[] = {"QUILLON_API_BASE", "QUILLON_WEB_BASE",
                                         "QUILLON_CONFIG_BASE"};

// Fails the outcome with `what` and the failure's text when `result` failed.
template <class T>
MainRoadRig::Outcome step(const QString& what, const Result<T>& result) {
    // An empty Outcome means success, which lets startUp() return at the first step that yields a
    // text.
    if (result) return {};
    return std::unexpected(what + QStringLiteral(": ") + result.error().toString());
}

// Runs `task`; an exception becomes the outcome's text.
MainRoadRig::Outcome attempt(const QString& what, QCoro::Task<> task) {
    try {
        // waitFor rethrows what the coroutine threw, so the catch below sees failures from after a
        // suspension too.
        QCoro::waitFor(std::move(task));
        return {};
    } catch (const std::exception& e) {
        return std::unexpected(what + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

}  // namespace

QCoro::Task<> RecordingDialogs::showAlert(std::optional<QString> title, QString body) {
    // Recorded before the callback runs, so whileShown can already find this alert at the end of
    // `alerts`.
    alerts.push_back({std::move(title), std::move(body)});
    if (whileShown) whileShown();
    co_return;
}

QCoro::Task<bool> RecordingDialogs::showWarpLicense() {
    ++warpQuestions;
    co_return false;
}

MainRoadRig::MainRoadRig(Options options) : m_options(options) {
    // `service` is a member and was built before this body, so its addresses are known. The
    // variables are set before the container and the host exist, so neither can pick up earlier
    // values.
    qputenv("QUILLON_HOME", m_home.path().toUtf8());
    qputenv("QUILLON_API_BASE", QByteArray::fromStdString(service.apiBase()));
    qputenv("QUILLON_WEB_BASE", QByteArray::fromStdString(service.origin()));
    qputenv("QUILLON_CONFIG_BASE", QByteArray::fromStdString(service.origin()));

    // The host's log as the program copies it, and when each start arrived.
    HostLog::copyToFile(hostLog());
    // The lambda owns a share of the trace rather than pointing at the rig. Both clocks are read
    // before the lock, so waiting for the mutex does not count into the recorded times.
    HostLog::setCapture([trace = m_trace](const QString& line) {
        const auto now = Clock::now();
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        std::lock_guard lock(trace->mutex);
        if (line != QLatin1String("[MethodHandler] method start")) return;
        // Both vectors grow under one lock, so entry i of each describes the same start.
        trace->starts.push_back(now);
        // Seconds and nanoseconds are added up as one duration: tv_sec 1 and tv_nsec 500 give
        // 1,000,000,500 ns.
        trace->startThreadCpu.push_back(std::chrono::seconds(cpu.tv_sec) +
                                        std::chrono::nanoseconds(cpu.tv_nsec));
    });

    network.setConnectDelay(options.tunnelConnectDelay);
    extensions.setInstalled({{QStringLiteral("com.pelmark.app.PacketTunnel"), "1.0", true}});
    extensions.installAsSettingsHandler();

    // What the library's entry point does once the engine runs it.
    m_container = std::make_unique<Container>(Environment::dev);
    HostSettings settings{
        .bundlePath = QStringLiteral("/Applications/Quillon.app"),
        .directories = {m_home.filePath(QStringLiteral("data")),
                        m_home.filePath(QStringLiteral("cache"))},
        .appEntry = [this](const QuillonEngineApi* api) -> std::expected<int, QString> {
            // When no client comes back, m_library stays null and the container stays
            // unconfigured. The wait below then runs out its ten seconds and startUp() reports it.
            m_library = platform::EngineClient::connect(api);
            if (!m_library) return 1;
            configureContainer(*m_container, m_library);
            return 0;
        },
        .statsInterval = 1s,
        .terminate = {},
    };
    m_host = std::make_unique<HostProgram>(HostPlatform{network, extensions, notifications},
                                           BundleProperties("com.pelmark.app", "com.pelmark.app"),
                                           std::move(settings));
    waitUntil([this] { return m_library != nullptr; });

    // No keyring and no windows here.
    m_container->overrideWith<ProtectedPreferencesStore>([store = credentials](Container& c) {
        // This store and AuthStorage below share the rig's `credentials`, so a test can read there
        // what the application saved. The overrides come after configureContainer and before
        // startUp() first asks for these types.
        return ProtectedPreferencesStore::opened(c, store, ConfigOptions::secretKeys());
    });
    m_container->overrideWith<AuthStorage>(
        [store = credentials](Container& c) {
            return std::make_unique<AuthStorage>(c, store, c.get<PreferencesStore>().sharedStore());
        });
    // The free port is picked once, when the lambda is made, not each time the factory runs. With
    // the default options this is skipped and the service keeps the setup from configureContainer.
    if (!options.fixedEnginePort) {
        m_container->overrideWith<PelmarkCoreService>(
            [port = CoreHarness::freePort()](Container& c) {
                return std::make_unique<PelmarkCoreService>(
                    c, std::make_unique<CoreInterfaceDesktop>(port));
            });
    }
}

MainRoadRig::~MainRoadRig() {
    // The watchers refer to holders in the container, so they go first.
    m_watchers.clear();
    m_container->removeObserver(&m_stateLog);
    m_container.reset();
    // No event loop runs here, so objects given to deleteLater() would linger. This deletes them
    // while the host is still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_host.reset();
    // Cleared after the host is gone, so lines it logs while closing are still captured and
    // copied.
    HostLog::setCapture({});
    HostLog::copyToFile({});
    LoggerController::preInit();
    for (const char* name : kServiceVariables) qunsetenv(name);
    qunsetenv("QUILLON_HOME");
}

MainRoadRig::Outcome MainRoadRig::startUp() {
    if (!m_library) return std::unexpected(QStringLiteral("the host never ran the library"));
    auto& c = *m_container;
    LoggerController::preInit();
    // Each future is awaited before the next step, because later steps use the loaded values: the
    // migration, for one, works on the store that the preferences step loaded.
    if (auto r = step("directories", wait(c.get<AppDirectories>().future())); !r) return r;
    LoggerController::init(c.get<LogPathResolver>().appFile());
    if (auto r = step("app info", wait(c.get<AppInfo>().future())); !r) return r;
    if (auto r = step("preferences", wait(c.get<PreferencesStore>().future())); !r) return r;
    if (auto r = step("protected preferences", wait(c.get<ProtectedPreferencesStore>().future()));
        !r)
        return r;
    if (auto r = attempt("preferences migration",
                         PreferencesMigration(c.get<PreferencesStore>().sharedStore()).migrate());
        !r)
        return r;
    c.get<DebugModeNotifier>();
    if (auto r = step("logs repository", wait(c.get<LogRepositoryProvider>().future())); !r)
        return r;
    if (auto r = attempt("logger controller", LoggerController::postInit()); !r) return r;
    if (auto r = step("profile repository", wait(profileRepositoryProvider(c).future())); !r)
        return r;
    if (auto r = step("translations", wait(c.get<TranslationsNotifier>().future())); !r) return r;
    // "active profile": its first value, within a second; a failure is ignored.
    m_watchers.push_back(c.watch(activeProfileProvider(c)));
    // An error ends the loading state as well, so a failed load does not use up the second. The
    // result is dropped, and a timeout does not stop start-up either.
    waitUntil([&] { return !activeProfileProvider(c).state().isLoading(); }, 1s);
    // The outcome of the engine's setup is not checked, so start-up goes on without an engine.
    // HeldEnginePortTest depends on that.
    wait(c.get<PelmarkCoreService>().init());

    // The mounted root view: the state log, its dialogs, and what the router
    // and the home screen watch.
    c.addObserver(&m_stateLog);
    c.get<DialogNotifier>().setPresenter(dialogs);
    // Watched after the observer and the presenter are in place, so the first states reach the
    // state log and an early alert has somewhere to go.
    m_watchers.push_back(c.watch(c.get<AuthNotifier>()));
    m_watchers.push_back(c.watch(subscriptionNotifierProvider(c)));
    m_watchers.push_back(c.watch(connectionNotifierProvider(c)));
    return {};
}

MainRoadRig::Outcome MainRoadRig::signInThroughBrowser(const QString& email) {
    auto& auth = get<AuthNotifier>();
    if (!waitUntil([&] { return !auth.state().is<AuthLoading>(); }))
        return std::unexpected(QStringLiteral("the stored sign-in never loaded"));
    const QUrl page = wait(auth.beginBrowserSignIn());
    // The state value ties the steps to this one attempt: it must appear in the fetched page and
    // goes back with the form.
    const QString state = QUrlQuery(page).queryItemValue(QStringLiteral("state"));

    // The browser's part: the page, then its form with the code from the e-mail.
    QNetworkAccessManager browser;
    // The service is local, so a proxy configured on the machine must not come between.
    browser.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest get(page);
    std::unique_ptr<QNetworkReply> form(browser.get(get));
    wait(qCoro(form.get()).waitForFinished());
    if (form->error() != QNetworkReply::NoError || !form->readAll().contains(state.toUtf8()))
        return std::unexpected(QStringLiteral("the sign-in page did not come: ") +
                               form->errorString());

    QNetworkRequest post(QUrl(QString::fromStdString(service.origin() + "/login")));
    post.setHeader(QNetworkRequest::ContentTypeHeader,
                   QStringLiteral("application/x-www-form-urlencoded"));
    // Qt would otherwise follow a redirect by itself, and the body read below would not be the
    // service's own answer to the form.
    post.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      QNetworkRequest::ManualRedirectPolicy);
    QUrlQuery fields;
    fields.addQueryItem(QStringLiteral("cb"), QUrlQuery(page).queryItemValue(QStringLiteral("cb")));
    fields.addQueryItem(QStringLiteral("state"), state);
    fields.addQueryItem(QStringLiteral("email"), email);
    fields.addQueryItem(QStringLiteral("code"), QStringLiteral("123456"));
    std::unique_ptr<QNetworkReply> sent(
        browser.post(post, fields.toString(QUrl::FullyEncoded).toUtf8()));
    wait(qCoro(sent.get()).waitForFinished());
    const QUrl callback(
        QString::fromStdString(AccountService::linkOnPage(sent->readAll().toStdString())));
    // A page without a usable link ends here too, since its scheme is not "quillon".
    if (callback.scheme() != QLatin1String("quillon"))
        return std::unexpected(QStringLiteral("the form led to no callback link"));

    if (!wait(auth.completeBrowserSignIn(callback)))
        return std::unexpected(QStringLiteral("the callback link was refused: ") +
                               auth.state().toString());
    return {};
}

MainRoadRig::Outcome MainRoadRig::failNextEngineCall(const char* method, const char* message) {
    using FailNext = int (*)(const char*, const char*);
    // Looked up by name at run time, so a core library without this control gives a null pointer
    // and an error text, not a link failure. The cast is unchecked: FailNext must match the
    // exported signature.
    const auto failNext =
        reinterpret_cast<FailNext>(dlsym(openCoreLibrary(), "pelmark_stub_fail_next"));
    if (!failNext) return std::unexpected(QStringLiteral("the engine has no test control"));
    if (const int code = failNext(method, message); code != 0)
        return std::unexpected(QStringLiteral("the engine refused the script: %1").arg(code));
    return {};
}

bool MainRoadRig::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    while (!done()) {
        // Asked once more at the deadline, so a condition that came true during the last pass
        // still counts.
        if (deadline.hasExpired()) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // processEvents() leaves deferred deletions alone when no event loop is running, so they
        // are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

std::vector<MainRoadRig::Clock::time_point> MainRoadRig::hostStarts() const {
    std::lock_guard lock(m_trace->mutex);
    return m_trace->starts;
}

std::vector<std::chrono::nanoseconds> MainRoadRig::hostStartThreadCpu() const {
    std::lock_guard lock(m_trace->mutex);
    return m_trace->startThreadCpu;
}

QString MainRoadRig::workingDir() const {
    const auto directories = AppDirectories::resolve();
    // Empty when the directories cannot be resolved; workingFile() then yields a path relative to
    // the current directory.
    return directories ? directories->workingDir : QString();
}

QString MainRoadRig::workingFile(const QString& name) const {
    return QDir(workingDir()).filePath(name);
}

QByteArray MainRoadRig::read(const QString& path) {
    QFile file(path);
    // A missing file and an empty one look the same to the caller, so tests check for content
    // before they rely on it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString MainRoadRig::managedConfigUrl() const {
    // Built through the application's own endpoints, so it can be compared directly with the
    // address in an imported profile.
    return ServiceEndpoints::current()
        .subscriptionUrl(QString::fromStdString(service.account().subscriptionToken))
        .toString();
}

}  // namespace quillon::test
