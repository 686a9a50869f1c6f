#pragma once

#include "bootstrap/bootstrap.hpp"
#include "core/state/container.hpp"
#include "core/localization/toolkit_locale.hpp"
#include "core/utils/pending_waits.hpp"
#include "core/utils/task_clock.hpp"
#include "core/widget/holder_watch.hpp"
#include "features/connection/model/connection_status.hpp"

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
class SystemAppearance;

// The library's root widget, a child of the engine's view. It owns the
// state container and the engine client, so both go with the view. Until
// start-up has run it shows the launch splash (and says so when start-up
// failed); then it mounts the theme, the window and shortcut handling, the
// connection layer with the router's pages, and over them the dialogs and
// the toasts.
class App : public QWidget {
    Q_OBJECT

public:
    struct Options {
        // Time limits of start-up and the toasts, and the wait before the
        // device usage refresh.
        std::shared_ptr<TaskClock> clock = TaskClock::system();
        LoggingStages logging = LoggingStages::controller();
        // The desktop's light or dark preference; none: light.
        std::shared_ptr<SystemAppearance> appearance;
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followApplicationPalette();
    static QCoro::Task<> runStartUp(QPointer<App> app, std::shared_ptr<Bootstrap> bootstrap);
    void logLifecycle();
    void connectionChanged(const ConnectionNotifier& connection);
    void refreshDeviceUsageAfterConnect();
    void updateChanged(const AppUpdateNotifier& update);
    // After the frame, so that no holder changes while the view is laid
    // out; the holder ignores an unchanged class.
    void reportWidthClass();

    std::shared_ptr<platform::EngineClient> m_engine;
    std::unique_ptr<Container> m_container;
    Options m_options;
    std::shared_ptr<Bootstrap> m_bootstrap;
    std::unique_ptr<ContainerObserver> m_stateLog;
    SplashView* m_splash = nullptr;
    bool m_mounted = false;
    bool m_closing = false;
    QString m_lifecycle;
    std::optional<ConnectionStatus> m_lastStatus;
    PendingWaits m_deviceUsageWaits;
    ToolkitLocale m_toolkitLocale;
    std::unique_ptr<HolderWatch> m_watch;
};

}  // namespace quillon
