#include "features/app/widget/app.hpp"
#include "core/widget/theme_colors.hpp"
#include "features/app/widget/theme_fade.hpp"

#include "bootstrap/bootstrap.hpp"
#include "core/app_info/app_info.hpp"
#include "core/localization/locale_preferences.hpp"
#include "core/logger/logger.hpp"
#include "core/logger/state_log_observer.hpp"
#include "core/router/active_breakpoint_notifier.hpp"
#include "core/router/router_notifier.hpp"
#include "core/router/app_routes.hpp"
#include "core/router/dialog/dialog_layer.hpp"
#include "core/router/router_view.hpp"
#include "core/notification/toast_layer.hpp"
#include "core/theme/theme_applier.hpp"
#include "features/shortcut/widget/shortcut_wrapper.hpp"
#include "features/window/notifier/window_notifier.hpp"
#include "features/window/widget/window_wrapper.hpp"
#include "core/widget/widget_task.hpp"
#include "features/app/widget/connection_wrapper.hpp"
#include "features/app/widget/app_pages.hpp"
#include "features/app/widget/splash_view.hpp"
#include "features/app_update/notifier/app_update_notifier.hpp"
#include "features/auth/notifier/device_usage_notifier.hpp"
#include "core/router/dialog/dialog_notifier.hpp"
#include "core/widget/keyboard_rules.hpp"
#include "features/connection/notifier/connection_notifier.hpp"
#include "features/profile/notifier/foreground_profiles_update_notifier.hpp"
#include "features/system_tray/notifier/system_tray_notifier.hpp"

#include "ui_engine/engine_client.hpp"

#include <QBoxLayout>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QTimer>

namespace quillon {

namespace {

constexpr NamedLogger log{u"App"};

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
      m_options(std::move(options)),
      m_deviceUsageWaits(m_options.clock) {
    setObjectName(QStringLiteral("app"));
    followApplicationPalette();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_splash = new SplashView(this);
    layout->addWidget(m_splash);
}

App::~App() {
    // A start-up still running ends with the holders below and must find
    // nothing of this view to act on.
    m_closing = true;
    if (m_bootstrap) m_bootstrap->abandon();
    // The views go first, then the engine's link, then the holders.
    m_watch.reset();
    while (!children().isEmpty()) delete children().first();
    if (m_stateLog) m_container->removeObserver(m_stateLog.get());
    m_deviceUsageWaits = PendingWaits(m_options.clock);
    // Calls the host never answered end now, with nothing, while the holders
    // that wait for them are still there.
    if (m_engine) m_engine->close();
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
    // The guarded pointer still reads the view while its destructor runs.
    if (!app || app->m_closing) co_return;
    if (!caught) {
        try {
            app->mount();
            co_return;
        } catch (...) {
            caught = currentFailure();
        }
    }
    // The splash stays, but says why, so a shown window is never left blank.
    if (app->m_splash) app->m_splash->showFailure(bootstrap->logFile());
    Q_EMIT app->startUpFailed();
    Logger::logUncaughtError(caught->first, caught->second);
}

void App::mount() {
    if (m_mounted) return;
    auto& c = *m_container;
    m_stateLog = std::make_unique<StateLogObserver>();
    c.addObserver(m_stateLog.get());

    // Every view is built through the root's watch, the one way to the
    // container.
    m_watch = std::make_unique<HolderWatch>(this, c);
    // The theme is in place before the first page is built.
    auto* theme = m_watch->make<ThemeApplier>(m_options.appearance, this);
    connect(theme, &ThemeApplier::themeApplied, this, &App::followApplicationPalette);
    connect(theme, &ThemeApplier::themeAboutToChange, this, [this] {
        if (isVisible() && !size().isEmpty()) new ThemeFade(this, m_options.clock);
    });
    followApplicationPalette();
    auto& router = routerNotifierProvider(c);
    const QPointer<AppRouter> routes(&router.router());
    QWidget* frame = m_watch->make<RouterView>(appPages());
    delete std::exchange(m_splash, nullptr);
    layout()->addWidget(m_watch->make<ConnectionWrapper>(frame));
    // Over the content: the dialogs, and the toasts over them.
    DialogContext dialogs{
        .hideWindow = [&c] { return windowNotifierProvider(c).hide(); },
        .exitApplication = [this, &c] { runFor(this, windowNotifierProvider(c).exit()); },
        .goNamed = [routes](const QString& name) {
            if (routes) routes->goNamed(name);
        }};
    m_watch->make<DialogLayer>(this, std::move(dialogs));
    m_watch->make<ToastLayer>(this, m_options.clock);
    KeyboardRules::install();
    m_watch->make<ShortcutWrapper>(window(), [routes] {
        if (routes) routes->goNamed(route::settings);
    }, this);
    m_watch->make<WindowWrapper>(
        WindowWrapper::Links{.rootMounted = [this] { return m_mounted; },
                             .showWindowClosing = [&c] { return c.get<DialogNotifier>().showWindowClosing(); }},
        this);

    m_watch->keep(router);
    m_watch->keep<ActiveBreakpointNotifier>();
    m_watch->watch<LocalePreferences>([this](LocalePreferences& l) { m_toolkitLocale.apply(l.state()); });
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
    QTimer::singleShot(0, this, &App::reportWidthClass);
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
    // while the connection is still up. The waits go with the view.
    m_deviceUsageWaits.after(deviceUsageDelay, [this] {
        const auto& state = connectionNotifierProvider(*m_container).state();
        if (!state.hasValue() || !state.value().is<ConnectionStatus::Connected>()) return;
        runFor(this, m_container->get<DeviceUsageNotifier>().refresh(true, false));
    });
}

void App::updateChanged(const AppUpdateNotifier& update) {
    const auto* available = update.state().as<AppUpdateStateAvailable>();
    if (!available) return;
    const auto& info = m_container->get<AppInfo>().state();
    if (!info.hasValue()) return;
    runFor(this, m_container->get<DialogNotifier>().showNewVersion(true, info.value().presentVersion(),
                                                                   available->versionInfo));
}

void App::paintEvent(QPaintEvent*) {
    // The theme's page colour under every page, not the host's window colour.
    // Painted here rather than filled automatically: a filled child would
    // count as opaque and spare the engine's view its own first frame.
    QPainter(this).fillRect(rect(), theme_colors::theme().pageBackground);
}

void App::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange) followApplicationPalette();
}

void App::followApplicationPalette() {
    // The host's view sets its own window colour, which children would
    // inherit over the theme's: every role is taken from the theme instead.
    // Each colour is set one by one, which marks it as this view's own.
    QPalette own = QGuiApplication::palette();
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto r = static_cast<QPalette::ColorRole>(role);
            own.setColor(g, r, own.color(g, r));
        }
    setPalette(own);
}

void App::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_mounted) QTimer::singleShot(0, this, &App::reportWidthClass);
}

void App::reportWidthClass() {
    m_container->get<ActiveBreakpointNotifier>().update(Breakpoint::of(*this).activeBreakpoint());
}

}  // namespace quillon
