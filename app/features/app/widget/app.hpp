#pragma once

#include "bootstrap/bootstrap.hpp"
#include "core/state/container.hpp"
#include "core/utils/task_clock.hpp"
#include "core/widget/holder_watch.hpp"
#include "features/connection/model/connection_status.hpp"
#include "features/window/data/window_control.hpp"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace quillon::platform {
class EngineClient;
}

namespace quillon {

class AppUpdateNotifier;
class ConnectionNotifier;
class SplashView;

// The library's root widget, a child of the engine's view. It owns the
// state container and the engine client, so both go with the view. Until
// start-up has run it shows the launch splash (and says so when start-up
// failed); then it mounts its layers, outermost first: window, shortcuts,
// toasts, connection, and the frame.
class App : public QWidget {
    Q_OBJECT

public:
    struct Options {
        // Time limits of start-up and the wait before the device usage refresh.
        std::shared_ptr<TaskClock> clock = TaskClock::system();
        // The window; the top-level window of this widget when null.
        std::shared_ptr<WindowControl> window;
        LoggingStages logging = LoggingStages::controller();
    };
    static constexpr std::chrono::seconds deviceUsageDelay{5};

    App(std::unique_ptr<Container> container, std::shared_ptr<platform::EngineClient> engine,
        Options options, QWidget* parent = nullptr);
    ~App() override;

    Container& container() const { return *m_container; }
    bool isMounted() const { return m_mounted; }

    // Runs the start-up sequence, then mounts; returns at once.
    void startUp();
    // Mounts the layers over the container as it is (tests mount directly).
    void mount();

Q_SIGNALS:
    void mountedChanged();
    // Start-up ended with a failed step.
    void startUpFailed();
    // The laid-out width, reported after the frame when it changed; the
    // width-class holder follows it.
    void widthSettled(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QCoro::Task<> runStartUp(QPointer<App> app, std::shared_ptr<Bootstrap> bootstrap);
    void logLifecycle();
    void connectionChanged(const ConnectionNotifier& connection);
    void refreshDeviceUsageAfterConnect();
    void updateChanged(const AppUpdateNotifier& update);
    void reportWidth();

    std::shared_ptr<platform::EngineClient> m_engine;
    std::unique_ptr<Container> m_container;
    Options m_options;
    std::shared_ptr<Bootstrap> m_bootstrap;
    std::unique_ptr<ContainerObserver> m_stateLog;
    SplashView* m_splash = nullptr;
    bool m_mounted = false;
    QString m_lifecycle;
    std::optional<ConnectionStatus> m_lastStatus;
    std::vector<std::shared_ptr<void>> m_pendingRefreshes;
    std::optional<int> m_reportedWidth;
    std::unique_ptr<HolderWatch> m_watch;
};

}  // namespace quillon
