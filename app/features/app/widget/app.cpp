#include "features/app/widget/app.hpp"

#include "bootstrap/bootstrap.hpp"
#include "core/app_info/app_info.hpp"
#include "core/logger/logger.hpp"
#include "core/logger/state_log_observer.hpp"
#include "core/widget/widget_task.hpp"
#include "features/app/widget/connection_wrapper.hpp"
#include "features/app/widget/interim_frame.hpp"
#include "features/app/widget/layer_wrapper.hpp"
#include "features/app/widget/splash_view.hpp"
#include "features/app_update/notifier/app_update_notifier.hpp"
#include "features/auth/notifier/device_usage_notifier.hpp"
#include "features/common/notifier/dialog_notifier.hpp"
#include "features/connection/notifier/connection_notifier.hpp"
#include "features/profile/notifier/foreground_profiles_update_notifier.hpp"
#include "features/system_tray/notifier/system_tray_notifier.hpp"
#include "features/window/data/qt_window_control.hpp"
#include "features/window/notifier/window_notifier.hpp"

#include "ui_engine/engine_client.hpp"

#include <QBoxLayout>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

namespace quillon {

namespace {

Logger& log() { return Logger::named(QStringLiteral("App")); }

QString lifecycleText(Qt::ApplicationState state) {
    switch (state) {
    case Qt::ApplicationActive:
        return QStringLiteral("resumed");
    case Qt::ApplicationInactive:
        return QStringLiteral("inactive");
    case Qt::ApplicationHidden:
        return QStringLiteral("hidden");
    case Qt::ApplicationSuspended:
        return QStringLiteral("paused");
    }
    return QStringLiteral("detached");
}

}  // namespace

App::App(std::unique_ptr<Container> container, std::shared_ptr<platform::EngineClient> engine,
         Options options, QWidget* parent)
    : QWidget(parent),
      m_engine(std::move(engine)),
      m_container(std::move(container)),
      m_options(std::move(options)) {
    setObjectName(QStringLiteral("app"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_splash = new SplashView(this);
    layout->addWidget(m_splash);

    auto window = m_options.window ? m_options.window : std::make_shared<QtWindowControl>(this);
    m_container->overrideWith<WindowNotifier>(
        [window](Container& c) { return std::make_unique<WindowNotifier>(c, window); });
}

App::~App() {
    // The views go first, then the holders they showed, then the engine.
    m_watch.reset();
    for (auto* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
    if (m_stateLog) m_container->removeObserver(m_stateLog.get());
    m_pendingRefreshes.clear();
    m_container.reset();
}

void App::startUp() {
    m_bootstrap = Bootstrap::make(*m_container, m_options.clock, m_options.logging);
    runStartUp(QPointer<App>(this), m_bootstrap);
}

QCoro::Task<> App::runStartUp(QPointer<App> app, std::shared_ptr<Bootstrap> bootstrap) {
    std::optional<std::pair<Failure, QString>> caught;
    try {
        co_await bootstrap->run();
    } catch (...) {
        caught = currentFailure();
    }
    if (!caught) {
        if (app) app->mount();
        co_return;
    }
    // The splash stays, but says why, so a shown window is never left blank.
    if (app) {
        app->m_splash->showFailure(bootstrap->logFile());
        Q_EMIT app->startUpFailed();
    }
    Logger::logUncaughtError(caught->first, caught->second);
}

void App::mount() {
    if (m_mounted) return;
    auto& c = *m_container;
    m_stateLog = std::make_unique<StateLogObserver>();
    c.addObserver(m_stateLog.get());

    // Each layer is replaced by its real one in one line.
    QWidget* frame = new InterimFrame(c);
    QWidget* connection = new ConnectionWrapper(c, frame);
    QWidget* toasts = new LayerWrapper(QStringLiteral("toastLayer"), connection);
    QWidget* shortcuts = new LayerWrapper(QStringLiteral("shortcutWrapper"), toasts);
    QWidget* windowLayer = new LayerWrapper(QStringLiteral("windowWrapper"), shortcuts);
    delete std::exchange(m_splash, nullptr);
    layout()->addWidget(windowLayer);

    m_watch = std::make_unique<HolderWatch>(this, c);
    m_watch->keep(foregroundProfilesUpdateNotifierProvider(c));
    m_watch->keep<SystemTrayNotifier>();
    m_watch->watch(connectionNotifierProvider(c),
                   [this](ConnectionNotifier& n) { connectionChanged(n); });
    m_watch->watch<AppUpdateNotifier>([this](AppUpdateNotifier& u) { updateChanged(u); });

    m_mounted = true;
    logLifecycle();
    window()->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &App::logLifecycle);
    // Right after the first build, not during it.
    QTimer::singleShot(0, this, [this] {
        runFor(this, m_container->get<AppUpdateNotifier>().check(), [](const AppUpdateState&) {});
    });
    QTimer::singleShot(0, this, &App::reportWidth);
    Q_EMIT mountedChanged();
}

void App::logLifecycle() {
    if (!m_mounted) return;
    const QString state = window()->isVisible() ? lifecycleText(QGuiApplication::applicationState())
                                                : QStringLiteral("hidden");
    if (state == m_lifecycle) return;
    m_lifecycle = state;
    log().info(QStringLiteral("current app state"));
    log().info(state);
}

bool App::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        QTimer::singleShot(0, this, &App::logLifecycle);
    return QWidget::eventFilter(watched, event);
}

void App::connectionChanged(const ConnectionNotifier& connection) {
    const auto& state = connection.state();
    // A status still loading counts as the last one known.
    if (state.isLoading()) return;
    std::optional<ConnectionStatus> next;
    if (state.hasValue()) next = state.value();
    const bool wasUp = m_lastStatus && m_lastStatus->is<ConnectionStatus::Connected>();
    const bool isUp = next && next->is<ConnectionStatus::Connected>();
    m_lastStatus = next;
    if (!wasUp && isUp) refreshDeviceUsageAfterConnect();
}

void App::refreshDeviceUsageAfterConnect() {
    // Each edge waits on its own; a wait is never cancelled, it only acts
    // while the connection is still up. The waits go with the view (one
    // small timer per connection kept until then).
    m_pendingRefreshes.push_back(m_options.clock->schedule(deviceUsageDelay, [this] {
        const auto& state = connectionNotifierProvider(*m_container).state();
        if (!state.hasValue() || !state.value().is<ConnectionStatus::Connected>()) return;
        runFor(this, m_container->get<DeviceUsageNotifier>().refresh(true, false));
    }));
}

void App::updateChanged(const AppUpdateNotifier& update) {
    const auto* available = update.state().as<AppUpdateStateAvailable>();
    if (!available) return;
    const auto& info = m_container->get<AppInfo>().state();
    if (!info.hasValue()) return;
    runFor(this, m_container->get<DialogNotifier>().showNewVersion(info.value().presentVersion(),
                                                                   available->versionInfo, true));
}

void App::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // After the frame: no holder changes while the view is laid out.
    if (m_mounted) QTimer::singleShot(0, this, &App::reportWidth);
}

void App::reportWidth() {
    if (m_reportedWidth == width()) return;
    m_reportedWidth = width();
    Q_EMIT widthSettled(width());
}

}  // namespace quillon
