#pragma once

#include "app_account_service.hpp"
#include "core/logger/state_log_observer.hpp"
#include "core/state/container.hpp"
#include "core/router/dialog/dialog_presenter.hpp"
#include "host_program.hpp"

#include "credential_store/memory_credential_store.hpp"
#include "network_extension/simulated_network_extension.hpp"
#include "system_extensions/simulated_system_extensions.hpp"
#include "ui_engine/engine_client.hpp"
#include "user_notifications/simulated_notification_center.hpp"

#include <QCoroTask>
#include <QTemporaryDir>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace quillon::test {

// An alert the application opened; the user closes each one at once.
struct ShownAlert {
    std::optional<QString> title;
    QString body;
};

// The root navigator's dialogs as a user who reads every alert, closes it,
// and declines the WARP question.
class RecordingDialogs : public DialogPresenter {
public:
    QCoro::Task<> showAlert(std::optional<QString> title, QString body) override;
    QCoro::Task<bool> showWarpLicense() override;

    std::vector<ShownAlert> alerts;
    int warpQuestions = 0;
    // Runs while each alert is open.
    std::function<void()> whileShown;
};

// The whole main road in one process, as the program runs it: the host
// program on the simulated tunnel and system extensions, the application
// library on the host's channels through the real composition root, the
// engine core stand-in loaded by file name, the local account service, and
// settings, database and logs in a throw-away home. Only the credential store
// (in memory) and the dialogs (recorded) have no stand-in of their own.
class MainRoadRig {
public:
    using Outcome = std::expected<void, QString>;
    using Clock = std::chrono::steady_clock;

    struct Options {
        // The engine on its fixed port, as the program runs it; otherwise on
        // a free port, so the rig can run beside tests that hold that port.
        bool fixedEnginePort = true;
        std::chrono::milliseconds tunnelConnectDelay{20};
    };

    MainRoadRig() : MainRoadRig(Options{}) {}
    explicit MainRoadRig(Options options);
    ~MainRoadRig();
    MainRoadRig(const MainRoadRig&) = delete;
    MainRoadRig& operator=(const MainRoadRig&) = delete;

    // The program's start-up steps up to the engine, in their order, then
    // what the mounted root view brings: the dialogs and the holders the
    // router and the home screen watch.
    Outcome startUp();
    // The browser sign-in: the sign-in page's address, its form sent as a
    // user would, and the callback link the service answers with.
    Outcome signInThroughBrowser(const QString& email = QStringLiteral("user@example.com"));

    Container& container() { return *m_container; }
    template <class H>
    H& get() {
        return m_container->get<H>();
    }

    // The engine's next call of `method` fails with `message`.
    Outcome failNextEngineCall(const char* method, const char* message);

    // Runs the event loop until `done` holds or the time is up; gives `done()`.
    static bool waitUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(10));
    template <class T>
    static T wait(QCoro::Task<T>&& task) {
        return QCoro::waitFor(std::move(task));
    }
    static void wait(QCoro::Task<>&& task) { QCoro::waitFor(std::move(task)); }
    template <class T, auto F>
    static T wait(BasicFlow<T, F>&& flow) {
        return wait(std::move(flow).task());
    }

    // When the host's method handler took each "start" call.
    std::vector<Clock::time_point> hostStarts() const;
    // The CPU time the handling thread (the UI thread) had used by then.
    std::vector<std::chrono::nanoseconds> hostStartThreadCpu() const;

    QString home() const { return m_home.path(); }
    QString workingDir() const;
    QString workingFile(const QString& name) const;
    QString appLog() const { return workingFile(QStringLiteral("app.log")); }
    QString boxLog() const { return workingFile(QStringLiteral("box.log")); }
    QString hostLog() const { return m_home.filePath(QStringLiteral("host.log")); }
    static QByteArray read(const QString& path);

    // The managed configuration's address for the account's current token.
    QString managedConfigUrl() const;

    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
    std::shared_ptr<platform::MemoryCredentialStore> credentials =
        std::make_shared<platform::MemoryCredentialStore>();

private:
    struct HostTrace {
        mutable std::mutex mutex;
        std::vector<Clock::time_point> starts;
        std::vector<std::chrono::nanoseconds> startThreadCpu;
    };

    QTemporaryDir m_home;
    Options m_options;

public:
    AccountService service;
    platform::SimulatedNetworkExtension network;
    platform::SimulatedSystemExtensions extensions;
    platform::SimulatedNotificationCenter notifications;

private:
    std::shared_ptr<HostTrace> m_trace = std::make_shared<HostTrace>();
    std::unique_ptr<HostProgram> m_host;
    std::shared_ptr<platform::EngineClient> m_library;
    std::unique_ptr<Container> m_container;
    StateLogObserver m_stateLog;
    std::vector<Container::Ref> m_watchers;
};

}  // namespace quillon::test
