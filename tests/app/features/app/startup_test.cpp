#include "app/core/utils/fake_task_clock.hpp"
#include "bootstrap/composition_root.hpp"
#include "core/analytics/analytics_controller.hpp"
#include "core/logger/logger.hpp"
#include "core/localization/locale_preferences.hpp"
#include "core/preferences/preferences_store.hpp"
#include "core/router/active_breakpoint_notifier.hpp"
#include "core/router/router_notifier.hpp"
#include "core/router/router_view.hpp"
#include "core/preferences/protected_preferences_store.hpp"
#include "core_harness.hpp"
#include "credential_store/memory_credential_store.hpp"
#include "app/features/system_tray/fake_tray_component.hpp"
#include "app/features/window/fake_window_control.hpp"
#include "core/theme/theme_preferences.hpp"
#include "core/theme/app_theme_mode.hpp"
#include "features/app/widget/theme_fade.hpp"
#include "features/auto_start/data/launch_at_login_channel_client.hpp"
#include "features/auto_start/notifier/auto_start_notifier.hpp"
#include "features/connection/notifier/connection_notifier.hpp"
#include "features/window/notifier/window_notifier.hpp"
#include "features/app/widget/app.hpp"
#include "features/auth/data/auth_storage.hpp"
#include "features/profile/notifier/active_profile.hpp"
#include "features/settings/data/config_options.hpp"
#include "features/system_tray/notifier/system_tray_notifier.hpp"
#include "host/host_harness.hpp"
#include "key_value_store/json_file_key_value_store.hpp"
#include "key_value_store/memory_key_value_store.hpp"
#include "pelmarkcore/core_link/core_interface_desktop.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"
#include "support/gated_credential_store.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <iostream>
#include <mutex>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;

// Every record from the first stage on, as "<Level> <logger>: <message>",
// with the thresholds of the three stages.
struct Recorder : LogPrinter {
    void onLog(const LogRecord& r) override {
        // Keeps a record logged on another thread from colliding with a test that copies the lines
        // in all().
        std::lock_guard lock(mutex);
        lines << r.level.name + " " + r.loggerName + ": " + r.message;
    }
    QStringList all() const {
        std::lock_guard lock(mutex);
        return lines;
    }
    mutable std::mutex mutex;
    QStringList lines;
};

// An active profile whose first value never comes.
class SilentActiveProfile : public ActiveProfile {
public:
    using ActiveProfile::ActiveProfile;

protected:
    Stream<Result<std::optional<ProfileEntity>>> source() override {
        // The producer ignores its sink and returns a subscription with nothing to cancel, so a
        // listener waits until its own time limit ends the wait.
        return Stream<Result<std::optional<ProfileEntity>>>([](auto) { return Subscription([] {}); });
    }
};

class FailingPreferencesStore : public PreferencesStore {
public:
    using PreferencesStore::PreferencesStore;

protected:
    // Fails while the store is being built, so the preferences step itself gets the error.
    FallibleFlow<std::shared_ptr<platform::KeyValueStore>> build() override {
        co_return fail(PlainError{QStringLiteral("settings file unreadable")});
    }
};

// Stands in for the tray actions, which these tests do not use.
QCoro::Task<> nothing() { co_return; }

class RefusingCore : public CoreInterface {
public:
    // Set-up reports its failure as a returned text, not as an exception; the core service is
    // expected to log that text as an error.
    QCoro::Task<QString> setup(Directories, bool) override { co_return QStringLiteral("engine refused"); }
};

// The application's start-up over the host on its stand-ins, the engine
// core stand-in on a free port, settings and secrets in memory.
class StartUpTest : public ::testing::Test {
protected:
    StartUpTest() {
        Logger::setRoot(recorder, LoggerLevel::all);
        auto c = std::make_unique<Container>(Environment::dev);
        configureContainer(*c, host.library);
        c->overrideWith<PreferencesStore>([s = settings](Container& cc) { return PreferencesStore::opened(cc, s); });
        c->overrideWith<ProtectedPreferencesStore>([s = secrets](Container& cc) {
            return ProtectedPreferencesStore::opened(cc, s, ConfigOptions::secretKeys());
        });
        // Shares both stores with the overrides above, so a test that fills settings fills them
        // for sign-in data too.
        c->overrideWith<AuthStorage>([s = secrets, k = settings](Container& cc) {
            return std::make_unique<AuthStorage>(cc, s, k);
        });
        // The port is picked once, when the lambda is made, and not at each build of the service.
        c->overrideWith<PelmarkCoreService>([port = CoreHarness::freePort()](Container& cc) {
            return std::make_unique<PelmarkCoreService>(cc, std::make_unique<CoreInterfaceDesktop>(port));
        });
        c->overrideWith<WindowNotifier>([w = window, t = tray](Container& cc) {
            return std::make_unique<WindowNotifier>(
                cc, WindowNotifierLinks{.window = w,
                                        .tray = t,
                                        .abortConnection = [&cc] {
                                            // The connection notifier is looked up only when the
                                            // link is called, so building the window notifier does
                                            // not build it as well.
                                            return connectionNotifierProvider(cc).abortConnection();
                                        }});
        });
        c->overrideWith<SystemTrayNotifier>([w = window, t = tray](Container& cc) {
            return std::make_unique<SystemTrayNotifier>(
                cc, SystemTrayLinks{.tray = t,
                                    .window = w,
                                    .systemDark = [] { return false; },
                                    .showOrHide = nothing,
                                    .exit = nothing,
                                    .toggleConnection = nothing});
        });
        c->overrideWith<AutoStartNotifier>([messenger = host.library](Container& cc) {
            return std::make_unique<AutoStartNotifier>(cc, std::make_shared<LaunchAtLoginChannelClient>(messenger));
        });
        // The plain pointer stays usable after ownership moves from pending to the App in
        // launch(). It must not be used once app is reset.
        container = c.get();
        pending = std::move(c);
    }
    ~StartUpTest() override {
        // The application goes first, while the recorder still takes its last lines; only then is
        // the root printer removed.
        app.reset();
        Logger::setRoot(nullptr, LoggerLevel::all);
    }

    // Starts the application and returns at once.
    void launch() {
        // The stages hold the recorder through this copy and so do not depend on the fixture.
        auto record = recorder;
        // The first two stages let every level through and the last only info and above, so debug
        // lines end once it has run.
        LoggingStages stages{[record] { Logger::setRoot(record, LoggerLevel::all); },
                             [record](const QString&) { Logger::setRoot(record, LoggerLevel::all); },
                             [record]() -> QCoro::Task<> {
                                 Logger::setRoot(record, LoggerLevel::info);
                                 co_return;
                             }};
        // Takes the container out of pending, so a test can launch only once and must add its
        // overrides before.
        app = std::make_unique<App>(std::move(pending), host.library, App::Options{clock, stages, {}});
        // Connected before startUp(), so that an early failure is not missed.
        QObject::connect(app.get(), &App::startUpFailed, [this] { failed = true; });
        app->startUp();
    }
    // Starts the application; gives true once it mounted, false once it failed.
    bool start() {
        launch();
        // A failure ends the wait as well, so a test that expects one does not sit out the sixty
        // seconds. This check fails only when neither outcome comes; the return value tells which
        // one it was.
        EXPECT_TRUE(spinUntil([&] { return app->isMounted() || failed; }, 60s))
            << recorder->all().join("\n").toStdString();
        spin(20ms);
        if (!app->isMounted()) std::cerr << recorder->all().join("\n").toStdString() << std::endl;
        return app->isMounted();
    }
    // The bootstrap's lines, without the logger's name.
    QStringList bootstrapLines() const {
        QStringList out;
        for (const auto& line : recorder->all()) {
            // The marker is 12 characters long. In "Info bootstrap: initializing [preferences]" it
            // starts at 4, so the level is the first 4 characters and the message starts at 16,
            // which gives "Info: initializing [preferences]". Lines of other loggers lack the
            // marker and are left out.
            const int at = line.indexOf(QLatin1String(" bootstrap: "));
            if (at > 0) out << line.left(at) + ": " + line.mid(at + 12);
        }
        return out;
    }
    QStringList initializing() const {
        // The bracket right after the word matters: "[preferences] error initializing" has none
        // there and is not counted as a started step.
        return bootstrapLines().filter(QStringLiteral("initializing ["));
    }

    HostHarness host;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<platform::MemoryKeyValueStore> settings = std::make_shared<platform::MemoryKeyValueStore>();
    std::shared_ptr<platform::MemoryCredentialStore> secrets = std::make_shared<platform::MemoryCredentialStore>();
    std::shared_ptr<FakeTaskClock> clock = std::make_shared<FakeTaskClock>();
    std::shared_ptr<FakeWindowControl> window = std::make_shared<FakeWindowControl>();
    std::shared_ptr<FakeTrayComponent> tray = std::make_shared<FakeTrayComponent>();
    Container* container = nullptr;
    // Owns the container until launch(); empty afterwards.
    std::unique_ptr<Container> pending;
    std::unique_ptr<App> app;
    // Set by App::startUpFailed and never cleared, as each test has its own fixture.
    bool failed = false;
};

void saveShot(QWidget& w, const QString& name) {
    // Saving does not create missing folders, so the path is made first.
    QDir().mkpath(QStringLiteral(QUILLON_SCREENSHOT_DIR));
    EXPECT_TRUE(w.grab().save(QStringLiteral(QUILLON_SCREENSHOT_DIR "/%1.png").arg(name)));
}

QStringList labelled(QStringList labels) {
    // Turns "directories" into "Info: initializing [directories]", the form bootstrapLines()
    // gives.
    for (auto& l : labels) l = QStringLiteral("Info: initializing [%1]").arg(l);
    return labels;
}

// Compared as a list, so a step that moves, goes missing or runs twice fails the tests that use
// it.
const QStringList kAllSteps{"directories",        "app info",          "preferences",
                            "analytics",          "preferences migration", "window controller",
                            "auto start service", "logs repository",   "logger controller",
                            "profile repository", "translations",      "active profile",
                            "pelmark-core",       "system tray"};

TEST_F(StartUpTest, ANormalStartRunsEveryStepInOrderShowsTheWindowAndMounts) {
    ASSERT_TRUE(start());
    EXPECT_EQ(initializing(), labelled(kAllSteps));
    const QStringList lines = bootstrapLines();
    EXPECT_TRUE(lines.last().startsWith("Info: bootstrap took [")) << lines.last().toStdString();
    // Debug lines until the logger controller step raises the level.
    EXPECT_TRUE(lines.contains("Debug: silent start [Disabled]"));
    // The time taken differs from run to run, so only the shape of the line is matched.
    EXPECT_TRUE(lines.filter(QRegularExpression("^Debug: \\[directories\\] initialized in \\d+ms$")).size() == 1);
    // This step comes after the logger controller, when the level is already info, so its debug
    // line is not recorded.
    EXPECT_TRUE(lines.filter("[profile repository] initialized").isEmpty());
    // The application information right after the logger controller step.
    const int controller = lines.indexOf("Info: initializing [logger controller]");
    ASSERT_GE(controller, 0);
    EXPECT_TRUE(lines[controller + 1].contains(" v")) << lines[controller + 1].toStdString();
    // The order counts: the window gets its size, place and minimum before it is shown.
    EXPECT_EQ(window->calls, (QStringList{"ensureInitialized", "prepare 868.0,668.0 centred min 368.0,568.0",
                                          "show", "skipTaskbar 0"}));
    EXPECT_TRUE(recorder->all().contains("Info AutoStartNotifier: auto start is [Disabled]"));
    EXPECT_TRUE(recorder->all().contains("Info App: current app state"));
    EXPECT_NE(app->findChild<QWidget*>("connectionWrapper"), nullptr);
}

TEST_F(StartUpTest, TheFrameFollowsTheRouterAndLearnsTheWidthClassAfterEachResize) {
    // Stored before start(); the tests here that wait for the sign-in page all do this first.
    ASSERT_TRUE(await(settings->set("intro_completed", true)));
    ASSERT_TRUE(start());
    app->resize(440, 720);
    app->show();
    auto& width = container->get<ActiveBreakpointNotifier>();
    ASSERT_TRUE(spinUntil([&] { return width.state() == Breakpoints::mobile; }));
    // Signed out: the router's gate shows the real sign-in screen.
    auto* view = app->findChild<RouterView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(spinUntil([&] { return view->currentPage() && view->currentPage()->objectName() == "loginPage"; }));
    EXPECT_EQ(routerNotifierProvider(*container).router().location(), "/login");
    saveShot(*app, "app_login");

    // Takes the width up through tablet to desktop and then straight down to mobile, so a jump
    // over a class is covered too. The class is waited for because it is learnt after the resize.
    for (const auto& [w, expected] : {std::pair{700, Breakpoints::tablet}, std::pair{900, Breakpoints::desktop},
                                      std::pair{599, Breakpoints::mobile}}) {
        app->resize(w, 720);
        EXPECT_TRUE(spinUntil([&] { return width.state() == expected; })) << w;
    }
}

TEST_F(StartUpTest, PagesShowTheThemesPageColourOverAHostViewOfAnotherColour) {
    ASSERT_TRUE(await(settings->set("intro_completed", true)));
    ASSERT_TRUE(start());
    // The host's view sets its own dark window colour, as the real one does.
    QWidget hostView;
    QPalette dark = hostView.palette();
    dark.setColor(QPalette::Window, QColor(14, 17, 22));
    hostView.setPalette(dark);
    // From here on the host view is the parent and would delete the application along with itself.
    app->setParent(&hostView);
    hostView.resize(440, 720);
    app->resize(440, 720);
    hostView.show();
    auto* view = app->findChild<RouterView*>();
    ASSERT_TRUE(spinUntil([&] { return view->currentPage() && view->currentPage()->objectName() == "loginPage"; }));
    const QImage shot = app->grab().toImage();
    // A point near the corner has to show the light theme's page colour; the host's dark one there
    // would mean that the page lets its parent show through.
    EXPECT_EQ(shot.pixelColor(4, 4), QColor(0xF8, 0xF4, 0xEC));
    // Taken back before hostView goes out of scope. Otherwise its destructor would delete the
    // application, which the fixture's unique_ptr deletes as well.
    app->setParent(nullptr);
}

TEST_F(StartUpTest, AnotherThemeFadesInOverTwoHundredMilliseconds) {
    ASSERT_TRUE(await(settings->set("intro_completed", true)));
    ASSERT_TRUE(start());
    app->resize(440, 720);
    app->show();
    auto* view = app->findChild<RouterView*>();
    ASSERT_TRUE(spinUntil([&] { return view->currentPage() && view->currentPage()->objectName() == "loginPage"; }));
    await(container->get<ThemePreferences>().changeThemeMode(AppThemeMode::dark));
    // The palette changes at once; only the picture over the page takes time to go.
    EXPECT_EQ(app->palette().color(QPalette::Window), QColor(0x0E, 0x11, 0x16));
    // The light picture lies over the dark page until its time is up.
    ASSERT_NE(app->findChild<ThemeFade*>("themeFade"), nullptr);
    // One millisecond short of the limit: 199 keeps the fade, and 199 + 1 = 200 ends it.
    clock->advance(199ms);
    EXPECT_NE(app->findChild<ThemeFade*>("themeFade"), nullptr);
    clock->advance(1ms);
    // Waited for, as the widget may be removed on a later turn of the event loop.
    EXPECT_TRUE(spinUntil([&] { return app->findChild<ThemeFade*>("themeFade") == nullptr; }));
}

TEST_F(StartUpTest, TheToolkitFollowsTheChosenLocale) {
    // Written under the preference's own key before start(), so start-up itself has to apply it.
    ASSERT_TRUE(await(settings->set(LocalePreferences::kKey, QStringLiteral("fa"))));
    ASSERT_TRUE(start());
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    await(container->get<LocalePreferences>().changeLocale(AppLocale::en));
    EXPECT_TRUE(spinUntil([] { return QGuiApplication::layoutDirection() == Qt::LeftToRight; }));
    // The direction is shared by the whole process, so it is reset even if the wait above has
    // failed.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST_F(StartUpTest, WithoutCrashReportsAndWithSilentStart) {
    ASSERT_TRUE(await(settings->set(AnalyticsController::kSettingKey, false)));
    ASSERT_TRUE(await(settings->set("silent_start", true)));
    ASSERT_TRUE(start());
    // Turning reports off takes out the analytics step alone; the rest keep their order.
    QStringList steps = kAllSteps;
    steps.removeAll("analytics");
    EXPECT_EQ(initializing(), labelled(steps));
    const QStringList lines = bootstrapLines();
    const int silent = lines.indexOf("Debug: silent start [Enabled]");
    ASSERT_GE(silent, 0);
    EXPECT_EQ(lines[silent + 1], "Debug: silent start, remain hidden accessible via tray");
    // A silent start ends mounted but hidden, which is why mounting is checked apart from the
    // window.
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(app->isMounted());
}

TEST_F(StartUpTest, ASlowActiveProfileIsLeftBehindAfterASecond) {
    // Replaced while the container is still in pending, before any step has asked for the profile.
    container->overrideWith<ActiveProfile>([](Container& c) { return std::make_unique<SilentActiveProfile>(c); });
    auto record = recorder;
    bool mounted = false;
    ASSERT_TRUE(spinUntil([&] { return true; }));
    // The guard runs on the test clock: move it once the step waits.
    QTimer poll;
    // start() blocks in its own wait, so the clock is moved from a timer that fires inside it.
    // Moving it before the step has begun would not count towards the guard, hence the look at the
    // log first.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (bootstrapLines().contains("Info: initializing [active profile]")) clock->advance(1000ms);
    });
    poll.start(5);
    mounted = start();
    EXPECT_TRUE(mounted);
    const QStringList lines = bootstrapLines();
    const int failed = lines.indexOf("Error: [active profile] error initializing");
    ASSERT_GE(failed, 0);
    // The next step follows directly after the error: the profile that never came is given up and
    // start-up goes on.
    EXPECT_EQ(lines[failed + 1], "Info: initializing [pelmark-core]");
}

TEST_F(StartUpTest, TheWindowShowsWithoutWaitingForTheKeyringAndLaterStepsWaitForIt) {
    // A keyring whose reads wait until the test lets them through.
    auto held = std::make_shared<GatedCredentialStore>();
    // Held before launch(), so the very first read already waits.
    held->hold(GatedCredentialStore::Call::read);
    container->overrideWith<ProtectedPreferencesStore>([held](Container& cc) {
        return ProtectedPreferencesStore::opened(cc, held, ConfigOptions::secretKeys());
    });
    launch();
    // Both have to hold together: the window is shown while a read is still stuck in the keyring.
    ASSERT_TRUE(spinUntil([&] { return window->calls.contains("show") && held->waiting() > 0; }));
    // Leaves time for a step that wrongly runs ahead to write its line.
    spin(20ms);
    EXPECT_FALSE(bootstrapLines().contains("Info: initializing [auto start service]"));
    held->open();
    ASSERT_TRUE(spinUntil([&] { return app->isMounted() || failed; }, 60s));
    EXPECT_TRUE(app->isMounted());
    // The held reads delay the later steps but neither drop nor reorder them.
    EXPECT_EQ(initializing(), labelled(kAllSteps));
}

TEST_F(StartUpTest, TheViewGoingWhileAStepWaitsEndsStartUpQuietly) {
    container->overrideWith<ActiveProfile>([](Container& c) { return std::make_unique<SilentActiveProfile>(c); });
    launch();
    ASSERT_TRUE(spinUntil([&] { return bootstrapLines().contains("Info: initializing [active profile]"); }));
    // Ends the application in the middle of the step. The fixture still holds the clock, so time
    // can pass the guard's limit afterwards.
    app.reset();
    clock->advance(1000ms);
    spin(20ms);
    // Time running out after the end must neither report a failure nor leave an uncaught error.
    EXPECT_FALSE(failed);
    EXPECT_TRUE(recorder->all().filter("app: uncaught error").isEmpty()) << recorder->all().join("\n").toStdString();
}

TEST_F(StartUpTest, AFailingSettingsStoreEndsStartUpWithTheWindowHiddenAndSaysSo) {
    container->overrideWith<PreferencesStore>(
        [](Container& c) { return std::make_unique<FailingPreferencesStore>(c); });
    EXPECT_FALSE(start());
    // The list stops at the failing step: nothing after preferences is begun.
    EXPECT_EQ(initializing(), labelled({"directories", "app info", "preferences"}));
    EXPECT_TRUE(bootstrapLines().contains("Error: [preferences] error initializing"));
    EXPECT_FALSE(window->calls.contains("show"));
    auto* failure = app->findChild<QLabel*>("splashFailure");
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(failure->text().startsWith(u"Quillon could not start."));
    EXPECT_TRUE(recorder->all().filter("app: ").size() >= 1);  // the uncaught-error hook
    // Shown, the message is laid across the window, not in a narrow column.
    app->resize(868, 600);
    app->show();
    spin();
    // Leaves room for a margin of 32 on each side: 868 - 64 = 804. The height limit of four text
    // lines would be broken by text wrapped into a narrow column.
    EXPECT_GE(failure->width(), 868 - 2 * 32) << failure->width();
    EXPECT_LE(failure->height(), 4 * failure->fontMetrics().height()) << failure->height();
    saveShot(*app, "startup_failure");
}

TEST_F(StartUpTest, AFailedCoreSetUpDoesNotEndStartUp) {
    container->overrideWith<PelmarkCoreService>(
        [](Container& c) { return std::make_unique<PelmarkCoreService>(c, std::make_unique<RefusingCore>()); });
    ASSERT_TRUE(start());
    // Unlike a failing settings store, a core that refuses leaves every step running; the error is
    // only logged.
    EXPECT_EQ(initializing(), labelled(kAllSteps));
    EXPECT_TRUE(recorder->all().contains("Error PelmarkCoreService: engine refused"));
}

// A press in the hide-or-exit dialog, and what the settings file holds once
// the application (and its settings store) is gone.
struct ClosingChoice {
    const char* name;
    const char* button;
    bool remember;
    // The window calls expected after the press, in order.
    QStringList calls;
    // With nullopt the key must be missing from the file.
    std::optional<QString> stored;
};

// GoogleTest finds this by its name and prints the case's name in messages in place of its raw
// bytes.
void PrintTo(const ClosingChoice& choice, std::ostream* os) { *os << choice.name; }

// The application as it runs, its settings in a file.
class CloseDialogTest : public StartUpTest, public ::testing::WithParamInterface<ClosingChoice> {
protected:
    CloseDialogTest() {
        // Replaces the memory store that the base constructor registered. The file is opened only
        // when the store is built, after launch().
        pending->overrideWith<PreferencesStore>([this](Container& cc) {
            auto file = std::make_shared<platform::JsonFileKeyValueStore>(path());
            // A weak pointer lets the test see when the store is gone without keeping it alive.
            fileStore = file;
            return PreferencesStore::opened(cc, std::move(file));
        });
    }
    QString path() const { return dir.filePath(QStringLiteral("preferences.json")); }

    QTemporaryDir dir;
    std::weak_ptr<platform::JsonFileKeyValueStore> fileStore;
};

// The choice is not waited for: the application may end at once, and the
// store still writes it before it goes.
TEST_P(CloseDialogTest, TheChoiceIsCarriedOutAndARememberedOneOutlivesTheStore) {
    const ClosingChoice& choice = GetParam();
    ASSERT_TRUE(start());
    // Stands for the user closing the window, which is what opens the dialog.
    Q_EMIT window->closeRequested();
    QAbstractButton* button = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (button = app->findChild<QAbstractButton*>(choice.button)) != nullptr; }));
    if (choice.remember) app->findChild<QCheckBox*>(QStringLiteral("rememberBox"))->click();
    // Drops the calls made during start-up, so that only those caused by the press are compared.
    window->calls.clear();
    button->click();
    ASSERT_TRUE(spinUntil([&] { return window->calls == choice.calls; })) << window->calls.join(", ").toStdString();
    // Ends the application as soon as the window has reacted, without waiting for the setting to
    // be written.
    app.reset();
    ASSERT_TRUE(spinUntil([&] { return fileStore.expired(); }));
    // The flow that waited for the dialog's answer ends on a later turn.
    spin();
    // A new store on the same path sees only what has reached the file. It is opened after the old
    // one has expired, so the last write is already done.
    const platform::JsonFileKeyValueStore reopened(path());
    const auto stored = reopened.get(QStringLiteral("action_at_close"));
    if (choice.stored)
        EXPECT_EQ(stored, platform::StoredValue(*choice.stored));
    else
        EXPECT_EQ(stored, std::nullopt);
}

// Covers both buttons with and without the box ticked. Closing destroys the window, hiding also
// takes it off the taskbar, and only a ticked box leaves "exit" or "hide" in the file.
INSTANTIATE_TEST_SUITE_P(
    Choices, CloseDialogTest,
    ::testing::Values(ClosingChoice{"ExitRemembered", "windowClosingClose", true, {"destroy"}, "exit"},
                      ClosingChoice{"Exit", "windowClosingClose", false, {"destroy"}, std::nullopt},
                      ClosingChoice{"HideRemembered", "windowClosingHide", true, {"hide", "skipTaskbar 1"}, "hide"},
                      ClosingChoice{"Hide", "windowClosingHide", false, {"hide", "skipTaskbar 1"}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });


}  // namespace
}  // namespace quillon::test
