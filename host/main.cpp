// The host program: the composition root that picks this machine's platform
// services, builds the host and runs the UI event loop.
#include "bundle_properties.hpp"
#include "held_keys.hpp"
#include "host_log.hpp"
#include "host_program.hpp"
#include "link_start.hpp"
#include "links_notice.hpp"
#include "local_account_service.hpp"
#include "single_instance.hpp"
#include "termination_signals.hpp"

#include "deep_links/deep_links_plugin.hpp"
#include "network_extension/simulated_network_extension.hpp"
#include "system_extensions/simulated_system_extensions.hpp"
#include "ui_engine/app_library.hpp"
#include "user_notifications/simulated_notification_center.hpp"

#include <QApplication>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

using namespace quillon;

// Where the system keeps what it remembers across runs: QUILLON_HOME/config
// when set, else the user's configuration folder.
static QString systemFile(const QString& name) {
    const QString home = qEnvironmentVariable("QUILLON_HOME");
    const QString dir =
        home.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/quillon"
            : home + "/config";
    return dir + QLatin1Char('/') + name;
}

// A start that cannot go on says why, in the log and on the terminal.
static int refuseStart(const QString& message, int code) {
    HostLog(QStringLiteral("AppDelegate")).line(message);
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    return code;
}

// `quillon --account-service`: the local account service's addresses, the
// service started first when nothing answers; what scripts/run starts the
// program with.
static int printAccountService() {
    const auto port = LocalAccountService().ensure();
    if (!port) {
        std::fprintf(stderr, "the local account service of %s did not start\n",
                     LocalAccountService::standardFolder().toUtf8().constData());
        return 1;
    }
    for (const QString& assignment : LocalAccountService::addresses(*port))
        std::printf("%s\n", assignment.toUtf8().constData());
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--account-service") == 0) return printAccountService();
    if (const auto code = LinkStart::detach(argc, argv)) return *code;
    HostLog::copyToFile(qEnvironmentVariable("QUILLON_HOST_LOG"));
    // Before the toolkit is up: the link may carry tokens, and the command
    // line is there for every local user to read.
    const auto link = SingleInstance::takeLinkArgument(argc, argv);
    // Whether the program reaches its user's local account service, decided
    // while no other thread runs: it may set addresses.
    const LocalAccountService localService;
    const bool startsLocalService = localService.isGiven();
    if (startsLocalService) LocalAccountService::prepare();
    QApplication app(argc, argv);
    const bool quitAfterStart = app.arguments().contains(QStringLiteral("--quit-after-start"));

    auto bundle = BundleProperties::load(BundleProperties::defaultFile());
    if (!bundle) {
        return refuseStart(
            QStringLiteral("quillon cannot start, it is packaged wrongly: ") + bundle.error(), 78);
    }

    // One program per data set: a later start hands its link to the running one.
    SingleInstance instance(SingleInstance::defaultDataFolder());
    switch (instance.claim(link.value_or(QString()))) {
    case SingleInstance::Claim::Instance: LinkStart::becameInstance(); break;
    case SingleInstance::Claim::HandedOver:
        HostLog(QStringLiteral("AppDelegate")).line(QStringLiteral("handed over to the running instance"));
        return 0;
    case SingleInstance::Claim::TooLong:
        return refuseStart(QStringLiteral(
            "quillon is already running and refused the link: it is longer than %1 bytes")
                               .arg(SingleInstance::kMaxMessage), 65);
    case SingleInstance::Claim::NoAnswer:
        return refuseStart(
            QStringLiteral("quillon is already running but did not answer within %1 s; the link "
                           "was not passed on. Try again once it responds.")
                .arg(std::chrono::duration_cast<std::chrono::seconds>(SingleInstance::kPatience).count()),
            75);
    case SingleInstance::Claim::NoFolder:
        return refuseStart(
            QStringLiteral("quillon cannot start: its folder %1 cannot be made private to this "
                           "user, so it cannot make sure it runs only once. Remove it, or give it "
                           "to this user with mode 0700.")
                .arg(instance.unfitFolder()),
            73);
    }
    auto deepLinks = std::make_shared<platform::DeepLinksPlugin>(link);
    QObject::connect(&instance, &SingleInstance::linkReceived, &app,
                     [deepLinks](const QString& later) { deepLinks->deliver(later); });

    // Before any window takes a key: a held one is then presses and one release.
    if (!HeldKeys::askForPressesAndOneRelease() && app.platformName() == QStringLiteral("xcb"))
        HostLog(QStringLiteral("AppDelegate"))
            .line(QStringLiteral("the X server does not tell a held key's repeats; a held key may act again"));

    platform::SimulatedNetworkExtension network(systemFile(QStringLiteral("vpn-preferences.json")));
    platform::SimulatedSystemExtensions extensions(
        systemFile(QStringLiteral("system-extensions.json")));
    extensions.setAutoApprove(std::chrono::seconds(1));
    extensions.installAsSettingsHandler();
    platform::SimulatedNotificationCenter notifications;
    TerminationSignals signals([] { QCoreApplication::exit(0); });

    std::unique_ptr<HostProgram> host;
    int exitCode = 0;
    auto launch = [&] {
        host = std::make_unique<HostProgram>(
            HostPlatform{network, extensions, notifications}, *bundle,
            HostSettings{.bundlePath = QCoreApplication::applicationDirPath(),
                         .directories = UserDirectories::standard(),
                         .appEntry = platform::AppLibrary::entry(),
                         .terminate = [] { QCoreApplication::exit(0); },
                         .deepLinks = deepLinks});
        // Started again, with a link or without, the running window comes forward.
        QObject::connect(&instance, &SingleInstance::startedAgain, &host->window(),
                         &MainWindow::comeForward);
        app.setQuitOnLastWindowClosed(
            host->delegate().applicationShouldTerminateAfterLastWindowClosed());
        if (quitAfterStart) {
            // Quits once the first frame is shown and the library's entry point ran.
            auto pending = std::make_shared<int>(2);
            auto done = [pending, &exitCode](bool ok) {
                if (!ok) exitCode = 1;
                if (--*pending == 0) QCoreApplication::exit(exitCode);
            };
            QObject::connect(&host->window(), &MainWindow::firstFrameShown, &app,
                             [done] { done(true); });
            QObject::connect(&host->window(), &MainWindow::appStarted, &app, done);
        }
        host->launch();
        if (!instance.listening()) showLinksCannotArrive(&host->window(), instance.socketPath());
    };

    // The library reads the service's addresses once it starts: it starts
    // once the local service answers, which it does at once unless it had
    // to be started. The event loop runs meanwhile.
    std::thread bringingUp;
    if (startsLocalService) {
        bringingUp = std::thread([&app, &localService, &launch] {
            const auto port = localService.ensure();
            QMetaObject::invokeMethod(&app, [port, &launch] {
                if (port) {
                    LocalAccountService::use(*port);
                } else {
                    HostLog(QStringLiteral("AppDelegate"))
                        .line(QStringLiteral("the local account service did not start"));
                }
                launch();
            }, Qt::QueuedConnection);
        });
    } else {
        launch();
    }

    const int code = app.exec();
    if (bringingUp.joinable()) bringingUp.join();
    HostLog(QStringLiteral("AppDelegate")).line(QStringLiteral("quitting, code=%1").arg(code));
    return code;
}
