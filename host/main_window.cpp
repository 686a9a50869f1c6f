/*
 * Builds the window around the engine view and connects the library running in it to the host's
 * services. The constructor does all the wiring while the library has not yet run, so its first
 * calls find their handlers. Afterwards the view's signals are passed on as the window's own,
 * which lets the owner follow the start without knowing the view.
 */
#include "main_window.hpp"

#include "alerts_event_handler.hpp"
#include "generated_plugin_registrant.hpp"
#include "host_log.hpp"
#include "launch_at_login_channel.hpp"
#include "method_handler.hpp"
#include "platform_method_handler.hpp"
#include "stats_event_handler.hpp"
#include "status_event_handler.hpp"

#include "ui_engine/native_plugin.hpp"

#include <QCoreApplication>

namespace quillon {

MainWindow::MainWindow(const HostServices& services, QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Quillon"));
    resize(440, 720);

    auto* view = new platform::EngineView(services.appEntry);
    // Taken before the view goes in and put back after, so the window keeps its 440 by 720
    // whatever size the view brings.
    const QRect frame = geometry();
    setCentralWidget(view);
    setGeometry(frame);
    update();

    QPalette p = palette();
    p.setColor(QPalette::Window, backgroundColor());
    setPalette(p);
    // Read back from the palette, so the view and the window around it share one colour.
    view->setBackgroundColor(palette().color(QPalette::Window));

    // The service addresses are read from the environment here, so a change of port has to be made
    // before the window is built.
    LaunchAtLoginChannel::install(
        view->messenger(),
        LaunchAtLoginEntry(services.directories.autostart, QCoreApplication::applicationFilePath(),
                           LaunchAtLoginEntry::serviceAddresses()));
    registerGeneratedPlugins(view->registry(), services.deepLinks);

    const BundleProperties& bundle = services.bundle;
    MethodHandler::registerWith(view->registrarForPlugin(MethodHandler::name(bundle)), bundle,
                                services.vpn, services.installer);
    PlatformMethodHandler::registerWith(
        view->registrarForPlugin(PlatformMethodHandler::name(bundle)), bundle,
        services.directories);
    StatusEventHandler::registerWith(view->registrarForPlugin(StatusEventHandler::name(bundle)),
                                     bundle, services.vpn);
    AlertsEventHandler::registerWith(view->registrarForPlugin(AlertsEventHandler::name(bundle)),
                                     bundle, services.vpn);
    StatsEventHandler::registerWith(view->registrarForPlugin(StatsEventHandler::name(bundle)),
                                    bundle, services.vpn);

    connect(view, &platform::EngineView::firstFramePainted, this, &MainWindow::firstFrameShown);
    connect(view, &platform::EngineView::appStarted, this, [this](int status) {
        HostLog(QStringLiteral("MainWindow"))
            .line(QStringLiteral("application library started, status=%1").arg(status));
        Q_EMIT appStarted(status == 0);
    });
    connect(view, &platform::EngineView::appFailedToStart, this, [this](const QString& reason) {
        HostLog(QStringLiteral("MainWindow"))
            .line(QStringLiteral("application library could not start: ") + reason);
        // A library that never ran still reports, so whoever waits for appStarted is not left
        // waiting.
        Q_EMIT appStarted(false);
    });
}

platform::EngineView& MainWindow::engineView() const {
    // The cast holds because the constructor makes the view the central widget; putting another
    // widget there would break it.
    return *static_cast<platform::EngineView*>(centralWidget());
}

void MainWindow::comeForward() {
    // Clears just the minimised bit, so a maximised window comes back maximised.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainWindow::setVisible(bool visible) {
    // show() ends up here as well, so a plugin's wish to start hidden holds for each way of
    // showing; hiding always goes through.
    if (visible && platform::NativePlugin::hiddenWindowAtLaunch(this)) return;
    QMainWindow::setVisible(visible);
}

}  // namespace quillon
