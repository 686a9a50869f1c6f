// The home screen's widgets offscreen, on the real holders: the connection
// over a scripted engine link, the account on the local account service.
#include "home_fixture.hpp"

#include "app/features/proxy/proxy_fakes.hpp"
#include "core/localization/locale_preferences.hpp"
#include "core/router/dialog/dialog_frame.hpp"
#include "core/router/dialog/dialog_layer.hpp"
#include "core/theme/app_theme.hpp"
#include "core/theme/theme_applier.hpp"
#include "support/pixels.hpp"

#include "core/preferences/experimental_features_notifier.hpp"
#include "core/widget/fade_text.hpp"
#include "core/widget/frame_ticker.hpp"
#include "core/widget/keyboard_rules.hpp"
#include "core/widget/shimmer_skeleton.hpp"
#include "core/widget/theme_colors.hpp"
#include "core/widget/window_scene.hpp"
#include "features/app/widget/app.hpp"
#include "features/home/widget/app_version_label.hpp"
#include "features/home/widget/connection_window.hpp"
#include "features/home/widget/device_usage_card.hpp"
#include "features/home/widget/home_page.hpp"
#include "features/home/widget/system_extension_approval_dialog.hpp"
#include "features/proxy/notifier/active_proxy_notifier.hpp"
#include "features/proxy/widget/active_proxy_delay_indicator.hpp"
#include "features/settings/data/config_options.hpp"
#include "pelmarkcore/core_interface/core_interface.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"
#include "support/freed_memory.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTest>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;

class HomeWidgetsTest : public HomeFixture {
protected:
    ~HomeWidgetsTest() override { ThemeApplier::apply(AppTheme{}.lightTheme()); }

    // The home page outside VPN mode, its delay indicator fed by the test.
    HomePage& proxyModePage() {
        container.overrideWith<ServiceRunning>(
            [](Container& c) { return std::make_unique<FakeServiceRunning>(c, true); });
        container.overrideWith<ProxyRepositoryProvider>(
            [r = proxies](Container& c) { return std::make_unique<ProxyRepositoryProvider>(c, r); });
        await(ConfigOptions::serviceMode().get(container).update(ServiceMode::proxy));
        signedIn();
        repository().current = Status::Disconnected{};
        auto* page = new HomePage(holders, {animation.clock(), [e = ApprovalEvents{}] { return e.stream(); }},
                                  &window);
        window.resize(720, 780);
        page->resize(window.size());
        window.show();
        EXPECT_TRUE(spinUntil([&] { return proxies->listening(); }));
        return *page;
    }
    void delay(int ms) {
        proxies->push(ProxyRepository::Groups{group({proxy("a", ms)})});
        spin();
    }

    // The shown home screen in the active window, as the keyboard meets it,
    // once it shows the first status; null when it does not.
    HomePage* keyboardPage(ApprovalEvents& events) {
        KeyboardRules::install();
        HomePage* page = shownPageOverALayer(events).first;
        QApplication::setActiveWindow(&window);
        const bool ready = QTest::qWaitForWindowActive(&window) &&
                           spinUntil([&] { return shows(Status::Disconnected{}); });
        return ready ? page : nullptr;
    }

    std::shared_ptr<FakeProxyRepository> proxies = std::make_shared<FakeProxyRepository>();

public:
    const HomeDialogs& dialogsSeen() const { return *homeDialogs; }

protected:

    // The home screen in a shown window, with the window's dialog layer.
    std::pair<HomePage*, DialogLayer*> shownPageOverALayer(ApprovalEvents& events) {
        repository().current = Status::Disconnected{};
        auto* page = new HomePage(holders, {animation.clock(), [&] { return events.stream(); }}, &window);
        auto* layer = new DialogLayer(holders, &window);
        window.resize(720, 760);
        page->resize(window.size());
        window.show();
        return {page, layer};
    }
};

TEST_F(HomeWidgetsTest, TheControlShowsEachStatusWithItsPictureTitleAndTap) {
    auto& button = mountedButton(Status::Disconnected{});
    auto* window = button.window();
    struct Case {
        const char* name;
        std::function<void()> reach;
        WindowState picture;
        QString title;
        bool enabled;
    };
    const Case cases[] = {
        {"disconnected", [] {}, WindowState::disconnected, QStringLiteral(u"За окном дождливо"), true},
        {"connecting", [&] { repository().report(Status::Connecting{}); }, WindowState::connecting,
         QStringLiteral(u"Тучи расходятся…"), false},
        {"connected", [&] { repository().report(Status::Connected{}); }, WindowState::connected,
         QStringLiteral(u"Ясно. Свежий воздух"), true},
        {"disconnecting", [&] { repository().report(Status::Disconnecting{}); },
         WindowState::connecting, QStringLiteral(u"Тучи расходятся…"), false},
        {"error",
         [&] {
             repository().report(Status::Disconnected{});
             repository().connectScript.fails = Failure(PlainError{"refused"});
             press();
         },
         WindowState::error, QStringLiteral(u"Ставни заклинило"), true},
    };
    for (const auto& c : cases) {
        c.reach();
        spin();
        EXPECT_EQ(window->scene()->state(), c.picture) << c.name;
        EXPECT_EQ(button.findChild<FadeText*>("connectionTitle")->text(), c.title) << c.name;
        EXPECT_EQ(window->accessibleName(), c.title) << c.name;
        EXPECT_EQ(window->isEnabled(), c.enabled) << c.name;
    }
}

TEST_F(HomeWidgetsTest, WhileTheStatusLoadsThePictureShowsConnectingAndTakesNoTap) {
    auto* button = new ConnectionButton(holders, animation.clock(), &window);
    window.show();
    ASSERT_TRUE(notifier().state().isLoading());
    EXPECT_EQ(button->window()->scene()->state(), WindowState::connecting);
    EXPECT_FALSE(button->window()->isEnabled());
}

TEST_F(HomeWidgetsTest, ADoubleClickConnectsOnceAndTheLockHoldsUntilConnected) {
    auto& button = mountedButton(Status::Disconnected{});
    repository().connectScript.gate = Wakeup::make();
    button.window()->click();
    button.window()->click();
    spin();
    EXPECT_TRUE(button.isTapLocked());
    EXPECT_FALSE(button.window()->isEnabled());
    repository().connectScript.gate->fire();
    ASSERT_TRUE(spinUntil([&] { return shows(Status::Connected{}); }));
    EXPECT_EQ(repository().connectScript.calls, 1);
    EXPECT_EQ(repository().connected, QStringList{"p1"});
    EXPECT_FALSE(button.isTapLocked());

    // Connected: a tap disconnects, and the lock holds through Disconnecting.
    repository().disconnectScript.gate = Wakeup::make();
    button.window()->click();
    spin();
    EXPECT_TRUE(shows(Status::Disconnecting{}));
    EXPECT_TRUE(button.isTapLocked());
    repository().disconnectScript.gate->fire();
    ASSERT_TRUE(spinUntil([&] { return shows(Status::Disconnected{}); }));
    EXPECT_FALSE(button.isTapLocked());
    EXPECT_EQ(button.window()->scene()->state(), WindowState::disconnected);
}

TEST_F(HomeWidgetsTest, WithoutAProfileTheDialogOpensOnlyAfterTheWait) {
    profiles->current = std::optional<ProfileEntity>();
    profiles->answersReloads = false;
    auto& button = mountedButton(Status::Disconnected{});
    // The status stays disconnected meanwhile: only the lock stops the
    // second press.
    button.window()->click();
    button.window()->click();
    ASSERT_TRUE(spinUntil([&] { return subscription().rechecks.size() == 1; }));
    tasks->advance(1000ms);
    button.window()->click();
    EXPECT_EQ(subscription().rechecks, std::vector<bool>{false});

    tasks->advance(999ms);
    EXPECT_EQ(homeDialogs->noActiveProfile, 0);
    EXPECT_TRUE(button.isTapLocked());
    tasks->advance(1ms);
    EXPECT_EQ(homeDialogs->noActiveProfile, 1);
    EXPECT_EQ(repository().connectScript.calls, 0);
    EXPECT_FALSE(button.isTapLocked());
    EXPECT_TRUE(button.window()->isEnabled());
}

TEST_F(HomeWidgetsTest, AProfileThatTheRecheckBringsLetsTheConnectGoOn) {
    profiles->current = std::optional<ProfileEntity>();
    auto& button = mountedButton(Status::Disconnected{});
    // The recheck imports the managed profile: the reload finds it.
    profiles->current = std::optional(localProfile("managed"));
    button.window()->click();
    ASSERT_TRUE(spinUntil([&] { return shows(Status::Connected{}); }));
    EXPECT_EQ(homeDialogs->noActiveProfile, 0);
    EXPECT_EQ(repository().connected, QStringList{"managed"});
}

class RefusingEngine : public CoreInterface {
public:
    QCoro::Task<QString> setup(Directories, bool) override {
        co_return QStringLiteral("the program on the engine port is not the engine this app set up");
    }
};

// Without a profile to connect, Connect tells what failed at start instead
// of asking for a profile the user may well have: profiles that could not be
// read (left untouched), or an engine that could not be reached or is not
// ours. Shown on the window's dialog layer.
void expectConnectTells(HomeWidgetsTest& test, ConnectionButton& button, DialogLayer& layer,
                        const QString& title, const QString& message, const QString& shot) {
    button.window()->click();
    ASSERT_TRUE(spinUntil([&] { return layer.top() != nullptr; }));
    QStringList texts;
    for (const auto* label : layer.top()->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(title)) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(message)) << texts.join(" | ").toStdString();
    EXPECT_EQ(test.dialogsSeen().noActiveProfile, 0);
    // The body's scroll bar hides on a later turn of the loop once the card
    // has its size.
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    QDir().mkpath(QUILLON_SCREENSHOT_DIR);
    layer.window()->grab().save(QStringLiteral(QUILLON_SCREENSHOT_DIR "/connect_%1.png").arg(shot));
    layer.top()->findChild<QAbstractButton*>("alertOk")->click();
    ASSERT_TRUE(spinUntil([&] { return layer.top() == nullptr && !button.isTapLocked(); }));
}

TEST_F(HomeWidgetsTest, ConnectTellsThatTheProfilesCouldNotBeRead) {
    profiles->current = fail(PlainError{"file is not a database"});
    auto& button = mountedButton(Status::Disconnected{});
    auto* layer = new DialogLayer(holders, &window);
    window.resize(720, 760);
    expectConnectTells(*this, button, *layer, "Profiles unavailable",
                       "Your profiles could not be read, so they were left untouched. The profile "
                       "database may be damaged or come from a newer version of the app.",
                       "profiles_unreadable");
    EXPECT_EQ(repository().connectScript.calls, 0);
}

TEST_F(HomeWidgetsTest, ConnectTellsThatTheEngineCouldNotBeReachedOrIsNotOurs) {
    container.overrideWith<PelmarkCoreService>([](Container& c) {
        return std::make_unique<PelmarkCoreService>(c, std::make_unique<RefusingEngine>());
    });
    ASSERT_FALSE(await(container.get<PelmarkCoreService>().setup()));
    profiles->current = std::optional<ProfileEntity>();
    auto& button = mountedButton(Status::Disconnected{});
    auto* layer = new DialogLayer(holders, &window);
    window.resize(720, 760);
    expectConnectTells(*this, button, *layer, "Engine unavailable",
                       "The connection engine could not be reached, or the program that answered on "
                       "its port is not this app's engine. Restart the app to try again.",
                       "engine_unavailable");
    EXPECT_EQ(repository().connectScript.calls, 0);
}

TEST_F(HomeWidgetsTest, AFailingActionReleasesTheLockAndReachesTheErrorHook) {
    profiles->current = std::optional<ProfileEntity>();
    subscription().raises = Failure(PlainError{"recheck broke"});
    auto& button = mountedButton(Status::Disconnected{});
    button.window()->click();
    ASSERT_TRUE(spinUntil([&] { return !button.isTapLocked(); }));
    EXPECT_TRUE(button.window()->isEnabled());
    EXPECT_EQ(repository().connectScript.calls, 0);
    ASSERT_TRUE(spinUntil([&] { return !logs.lines(LoggerLevel::error).isEmpty(); }));
    EXPECT_TRUE(logs.lines(LoggerLevel::error).join('\n').contains("recheck broke"));
}

// The card's status line and tiles as the local account service answers,
// and its cool-down as the test clock moves.
TEST_F(HomeWidgetsTest, TheDeviceCardCoolsDownSecondBySecond) {
    signedIn();
    auto* card = new DeviceUsageCard(holders, animation.clock(), &window);
    window.show();
    auto* refresh = card->findChild<QAbstractButton*>("refreshDevicesButton");
    ASSERT_TRUE(refresh);
    ASSERT_TRUE(spinUntil([&] { return card->view().canRefresh && card->view().activeText != QStringLiteral(u"—"); }));
    EXPECT_EQ(card->view().activeText, "1");
    EXPECT_EQ(card->view().limitText, "3");
    EXPECT_EQ(card->statusText(), QStringLiteral(u"Данные обновлены"));
    EXPECT_TRUE(refresh->isEnabled());

    const auto requests = service.requests(apiPath("/vpn/stats/")).size();
    refresh->click();
    ASSERT_TRUE(spinUntil([&] { return card->statusText() == QStringLiteral(u"Можно обновить через 10 сек."); }));
    EXPECT_EQ(service.requests(apiPath("/vpn/stats/")).size(), requests + 1);
    EXPECT_FALSE(refresh->isEnabled());
    refresh->click();  // held back while it cools down
    spin();
    EXPECT_EQ(service.requests(apiPath("/vpn/stats/")).size(), requests + 1);

    for (int left = 9; left >= 1; --left) {
        tasks->advance(1s);
        EXPECT_EQ(card->statusText(), QStringLiteral(u"Можно обновить через %1 сек.").arg(left));
    }
    tasks->advance(1s);
    EXPECT_EQ(card->statusText(), QStringLiteral(u"Данные обновлены"));
    EXPECT_TRUE(refresh->isEnabled());
}

TEST_F(HomeWidgetsTest, TwoQuickApprovalEventsOpenOneCardAndALaterOneOpensItAgain) {
    ApprovalEvents events;
    auto [page, layer] = shownPageOverALayer(events);
    events.raise();
    events.raise();
    spin();
    EXPECT_EQ(layer->findChildren<SystemExtensionApprovalDialog*>().size(), 1);
    QPointer<SystemExtensionApprovalDialog> first = page->approvalDialog();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    // On the window's dialog layer, its barrier over the whole window.
    EXPECT_EQ(layer->top(), first.data());
    EXPECT_EQ(first->parentWidget()->geometry(), window.rect());
    // Neither a click outside nor Escape closes it.
    QTest::mouseClick(first->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
    QTest::keyClick(first->parentWidget(), Qt::Key_Escape);
    spin();
    EXPECT_TRUE(first);

    delete first.data();  // closed
    spin();
    EXPECT_EQ(layer->top(), nullptr);
    EXPECT_FALSE(layer->isVisible()) << "the barrier goes with the card";
    events.raise();
    spin();
    EXPECT_EQ(layer->findChildren<SystemExtensionApprovalDialog*>().size(), 1);
    EXPECT_TRUE(page->approvalDialog());

    // Gone with the page: the card goes too, and later events reach nobody.
    delete page;
    spin();
    EXPECT_EQ(layer->top(), nullptr);
    events.raise();
    EXPECT_FALSE(events.sink->data);
}

// The approval card on the real home screen, as the keyboard meets it: the
// card has the focus, Tab stays in it, and no key reaches the connection
// control under it.
TEST_F(HomeWidgetsTest, TheApprovalCardIsModalForTheKeyboard) {
    ApprovalEvents events;
    auto [page, layer] = shownPageOverALayer(events);
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(spinUntil([&] { return shows(Status::Disconnected{}); }));
    auto* control = page->connectionButton()->findChild<QAbstractButton*>();
    ASSERT_NE(control, nullptr);
    control->setFocus();
    ASSERT_TRUE(control->hasFocus());

    events.raise();
    spin();
    auto* card = page->approvalDialog();
    ASSERT_TRUE(card);
    auto* frame = card->parentWidget();
    const auto inFrame = [&] {
        QWidget* f = QApplication::focusWidget();
        return f && (f == frame || frame->isAncestorOf(f));
    };
    EXPECT_TRUE(inFrame()) << "the card takes the focus when shown";
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
        spin();
    };
    for (int i = 0; i < 6; ++i) {
        key(Qt::Key_Tab);
        EXPECT_TRUE(inFrame()) << "Tab " << i;
    }
    for (int i = 0; i < 6; ++i) {
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(inFrame()) << "Shift+Tab " << i;
    }
    key(Qt::Key_Space);
    key(Qt::Key_Escape);
    EXPECT_EQ(repository().connectScript.calls, 0) << "Space never reached the connection control";
    EXPECT_EQ(layer->top(), card) << "Escape does not close it";
}

// Enter on the focused picture connects, as a click does. The control is
// disabled while the connection settles: the focus waits by it, on no other
// button (not the rail's, nor the device card's), and is back on it once the
// connection is up, so Enter again disconnects.
TEST_F(HomeWidgetsTest, EnterOnThePictureConnectsAndTheFocusWaitsThroughTheLock) {
    ApprovalEvents events;
    HomePage* page = keyboardPage(events);
    ASSERT_TRUE(page);
    auto* picture = page->connectionButton()->window();
    picture->setFocus(Qt::TabFocusReason);
    for (const auto& [gate, settled] : {std::pair{&repository().connectScript.gate, Status(Status::Connected{})},
                                        std::pair{&repository().disconnectScript.gate, Status(Status::Disconnected{})}}) {
        *gate = Wakeup::make();
        QTest::keyClick(picture, Qt::Key_Return);
        spin();
        EXPECT_FALSE(picture->isEnabled());
        QWidget* waiting = QApplication::focusWidget();
        ASSERT_NE(waiting, nullptr);
        EXPECT_EQ(qobject_cast<QAbstractButton*>(waiting), nullptr) << waiting->objectName().toStdString();
        EXPECT_TRUE(waiting->isAncestorOf(picture));
        (*gate)->fire();
        ASSERT_TRUE(spinUntil([&, s = settled] { return shows(s) && picture->isEnabled(); }));
        EXPECT_TRUE(picture->hasFocus());
    }
    EXPECT_EQ(repository().connectScript.calls, 1);
    EXPECT_EQ(repository().connected, QStringList{"p1"});
}

// Every stop of Tab on the home screen shows that it holds the focus: its
// place changes at a contrast of 3:1 along half a ring at least (over the
// picture's dark shadow the ring shows less).
TEST_F(HomeWidgetsTest, EveryTabStopOfTheScreenShowsTheFocus) {
    ApprovalEvents events;
    HomePage* page = keyboardPage(events);
    ASSERT_TRUE(page);
    const auto place = [&](QWidget* w) { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); };
    page->connectionButton()->window()->setFocus(Qt::TabFocusReason);
    QList<QWidget*> stops;
    for (QWidget* stop = QApplication::focusWidget(); stop && !stops.contains(stop);
         stop = QApplication::focusWidget()) {
        stops << stop;
        const QString name = stop->objectName().isEmpty() ? stop->metaObject()->className() : stop->objectName();
        spin();
        const QImage focused = window.grab(place(stop)).toImage();
        stop->clearFocus();
        spin();
        const QImage plain = window.grab(place(stop)).toImage();
        const auto* button = qobject_cast<QAbstractButton*>(stop);
        const QSizeF ring = button ? KeyboardRules::ringPlace(*button).box.size() : QSizeF(stop->size());
        EXPECT_GE(contrastingPixels(plain, focused), ring.width() + ring.height()) << name.toStdString();
        stop->setFocus(Qt::TabFocusReason);
        QTest::keyClick(stop, Qt::Key_Tab);
    }
    EXPECT_GE(stops.size(), 2);
}

// The host's answers, one per check, each held until the test lets it go.
struct ScriptedCheck {
    explicit ScriptedCheck(std::vector<std::optional<bool>> script) : answers(std::move(script)) {}
    std::vector<std::optional<bool>> answers;
    std::shared_ptr<Wakeup> gate;
    int calls = 0;
    SystemExtensionApprovalDialog::Check check() {
        return [this]() -> QCoro::Task<std::optional<bool>> {
            const auto answer = answers.at(calls++);
            gate = Wakeup::make();
            const auto held = gate;
            co_await *held;
            co_return answer;
        };
    }
    void answer() {
        gate->fire();
        spin();
    }
};

TEST_F(HomeWidgetsTest, TheApprovalCheckClosesOnlyOnAYes) {
    using Note = SystemExtensionApprovalDialog::Note;
    ScriptedCheck host({false, std::nullopt, true});
    auto* layer = new DialogLayer(holders, &window);
    QPointer dialog = new SystemExtensionApprovalDialog(holders, host.check(), animation.clock());
    layer->push(dialog);
    window.show();
    auto* done = dialog->findChild<QAbstractButton*>("approvalDoneButton");

    done->click();
    done->click();  // a second press while checking asks nothing
    dialog->onDonePressed();
    EXPECT_EQ(host.calls, 1);
    EXPECT_TRUE(dialog->isChecking());
    EXPECT_FALSE(done->isEnabled());
    host.answer();  // not enabled
    EXPECT_EQ(dialog->note(), Note::notYet);
    EXPECT_TRUE(done->isEnabled());

    done->click();
    EXPECT_EQ(dialog->note(), Note::info);  // back to the info while checking
    host.answer();  // the host could not be asked: no approval, and the card says so
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->note(), Note::checkFailed);
    EXPECT_EQ(dialog->findChild<QWidget*>("approvalNote")->property("text").toString(),
              QStringLiteral("Не удалось проверить разрешение — попробуйте ещё раз через несколько секунд."));
    EXPECT_EQ(layer->top(), dialog.data());

    // Enter presses "Готово" too.
    QTest::keyClick(dialog->parentWidget(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isChecking());
    host.answer();
    EXPECT_EQ(layer->top(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);
    EXPECT_EQ(host.calls, 3);
}

// The approval card opens while the picture is locked for a connect, its
// focus waiting by it, and closes with Enter once the connection is up: the
// focus is back on the picture, ringed, so Enter acts on it again.
TEST_F(HomeWidgetsTest, ClosingTheApprovalCardWithEnterLeavesTheFocusRingedOnThePicture) {
    ApprovalEvents events;
    HomePage* page = keyboardPage(events);
    ASSERT_TRUE(page);
    auto* layer = DialogLayer::of(page);
    ASSERT_NE(layer, nullptr);
    auto* picture = page->connectionButton()->window();
    picture->setFocus(Qt::TabFocusReason);
    repository().connectScript.gate = Wakeup::make();
    QTest::keyClick(picture, Qt::Key_Return);
    spin();
    ASSERT_FALSE(picture->isEnabled());
    ScriptedCheck host({true});
    QPointer dialog = new SystemExtensionApprovalDialog(holders, host.check(), animation.clock());
    layer->push(dialog);
    repository().connectScript.gate->fire();
    ASSERT_TRUE(spinUntil([&] { return shows(Status::Connected{}) && picture->isEnabled(); }));

    QTest::keyClick(dialog->parentWidget(), Qt::Key_Return);
    host.answer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(dialog);
    EXPECT_EQ(window.focusWidget(), picture);
    const auto* ring = window.findChild<QWidget*>("focusRing");
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isVisible());
}

TEST_F(HomeWidgetsTest, AnAnswerForAGoneCardIsDropped) {
    const test::FreedMemoryScribbled scribbled;
    ScriptedCheck host({true});
    auto* layer = new DialogLayer(holders, &window);
    QPointer dialog = new SystemExtensionApprovalDialog(holders, host.check(), animation.clock());
    layer->push(dialog);
    dialog->onDonePressed();
    delete dialog.data();
    // The answer must not reach the card (its memory is scribbled over).
    host.answer();
    EXPECT_EQ(layer->top(), nullptr);
    EXPECT_EQ(host.calls, 1);
}

// The approval card's button is drawn from the theme at paint time: a
// switch of theme reaches it with no style sheet of its own.
TEST_F(HomeWidgetsTest, TheApprovalButtonFollowsEachThemeSwitch) {
    auto* layer = new DialogLayer(holders, &window);
    auto* dialog = new SystemExtensionApprovalDialog(holders, [] { return QCoro::Task<std::optional<bool>>(); });
    layer->push(dialog);
    window.resize(720, 760);
    window.show();
    auto* done = dialog->findChild<QAbstractButton*>("approvalDoneButton");
    ASSERT_NE(done, nullptr);
    const AppTheme theme{AppThemeMode::light, QStringLiteral("Manrope")};
    for (const auto& [name, data] : {std::pair{"light", theme.lightTheme()},
                                     std::pair{"dark", AppTheme{AppThemeMode::dark, "Manrope"}.darkTheme()},
                                     std::pair{"black", AppTheme{AppThemeMode::black, "Manrope"}.darkTheme()}}) {
        ThemeApplier::apply(data);
        spin();
        EXPECT_TRUE(done->styleSheet().isEmpty()) << name;
        const QImage image = done->grab().toImage();
        // Beside the label, inside the rounded fill.
        EXPECT_EQ(image.pixelColor(done->height() / 2 + 2, done->height() / 2).rgb(),
                  theme_colors::scheme().primary.rgb())
            << name;
    }
    ThemeApplier::apply(theme.lightTheme());
}

// The real home screen's animations stop with the window minimised and come
// back with it restored: the page is built before it has a parent, as the
// router builds it.
TEST_F(HomeWidgetsTest, MinimisingTheWindowStopsEveryTickOfTheHomeScreen) {
    repository().current = Status::Connected{};
    auto* page = new HomePage(holders, {animation.clock(), {}});
    page->setParent(&window);
    window.resize(720, 760);
    page->resize(window.size());
    window.show();
    ASSERT_TRUE(spinUntil([&] { return shows(Status::Connected{}); }));
    const auto tickers = page->findChildren<FrameTicker*>();
    ASSERT_FALSE(tickers.isEmpty());
    const auto running = [&] {
        return std::count_if(tickers.begin(), tickers.end(), [](FrameTicker* t) { return t->isRunning(); });
    };
    ASSERT_GT(running(), 0) << "the connected picture animates";
    window.showMinimized();
    spin();
    EXPECT_EQ(running(), 0);
    window.showNormal();
    spin();
    EXPECT_GT(running(), 0);
    window.hide();
    spin();
    EXPECT_EQ(running(), 0);
}

// The root view owns the container: when it goes while the connect road
// waits, the road ends without touching a holder again (freed memory is
// scribbled over, so any read of the freed container fails).
enum class RoadWait { recheck, profile, notice };

class ConnectRoadRootGoneTest : public HomeWidgetsTest, public ::testing::WithParamInterface<RoadWait> {};

class ExperimentalOn : public ExperimentalFeaturesNotifier {
public:
    explicit ExperimentalOn(Container& c) : ExperimentalFeaturesNotifier(c) { setState(true); }
};

TEST_P(ConnectRoadRootGoneTest, TheRoadEndsQuietly) {
    const test::FreedMemoryScribbled scribbled;
    const RoadWait wait = GetParam();
    container.overrideWith<ExperimentalFeaturesNotifier>(
        [](Container& c) { return std::make_unique<ExperimentalOn>(c); });
    if (wait != RoadWait::notice) {
        profiles->current = std::optional<ProfileEntity>();
        profiles->answersReloads = false;
    }
    const auto gate = Wakeup::make();
    if (wait == RoadWait::recheck) subscription().gate = gate;
    if (wait == RoadWait::notice) homeDialogs->noticeGate = gate;
    repository().current = Status::Disconnected{};
    App::Options options;
    options.clock = tasks;
    auto root = std::make_unique<App>(std::move(ownedContainer), nullptr, std::move(options));
    auto* button = new ConnectionButton(holders, animation.clock(), root.get());
    root->show();
    ASSERT_TRUE(spinUntil([&] { return button->isEnabledForTaps(); }));
    button->window()->click();
    ASSERT_TRUE(spinUntil([&] {
        return wait == RoadWait::notice ? homeDialogs->notices == 1 : subscription().rechecks.size() == 1;
    }));

    root.reset();
    gate->fire();
    tasks->advance(ConnectFlowNotifier::kProfileWait);
    spin();
    EXPECT_EQ(homeDialogs->noActiveProfile, 0);
    EXPECT_TRUE(logs.lines(LoggerLevel::error).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Waits, ConnectRoadRootGoneTest,
                         ::testing::Values(RoadWait::recheck, RoadWait::profile, RoadWait::notice),
                         [](const auto& info) {
                             switch (info.param) {
                                 case RoadWait::recheck: return "Recheck";
                                 case RoadWait::profile: return "Profile";
                                 case RoadWait::notice: return "Notice";
                             }
                             return "";
                         });

// Outside VPN mode the indicator is as wide as what it shows: every delay
// up to the time-out and the time-out itself, in English and in Russian.
TEST_F(HomeWidgetsTest, TheDelayIndicatorShowsItsWholeTextInTheLaidOutScreen) {
    auto& page = proxyModePage();
    auto* indicator = page.delayIndicator();
    ASSERT_TRUE(indicator);
    auto* text = indicator->findChild<QLabel*>("delayText");
    for (auto locale : {AppLocale::en, AppLocale::ru}) {
        await(container.get<LocalePreferences>().changeLocale(locale));
        for (int ms : {1, 183, 9999, 64999, 65000, 70000}) {
            delay(ms);
            ASSERT_TRUE(text->isVisible()) << ms;
            const int needed = text->fontMetrics().horizontalAdvance(text->text());
            EXPECT_GE(text->width(), needed) << text->text().toStdString();
            const QRect onPage(indicator->mapTo(&page, text->geometry().topLeft()), text->size());
            EXPECT_TRUE(page.rect().contains(onPage)) << ms;
        }
        delay(0);
        auto* bar = indicator->findChild<ShimmerSkeleton*>();
        ASSERT_TRUE(bar && bar->isVisible());
        EXPECT_EQ(bar->width(), 48);
    }
}

// The colours views read are the real theme's roles, and a switch of theme
// reaches every element that once set a style sheet of its own: the version
// chip, the limit tile and sentence, the time-out, read from pixels.
TEST_F(HomeWidgetsTest, TheScreenRecoloursWithEachThemeByRole) {
    service.update([](auto& account) { account.stats["active_devices"] = 3; });
    auto& page = proxyModePage();
    ASSERT_TRUE(spinUntil([&] { return page.deviceCard()->view().atLimit; }));
    delay(70000);
    const auto* chip = page.versionLabel();
    ASSERT_TRUE(chip->isVisible());
    const auto* online = page.deviceCard()->findChild<QWidget*>("onlineDevicesTile");
    const auto* status = page.deviceCard()->findChild<QWidget*>("deviceStatusLine");
    const auto* timeout = page.delayIndicator()->findChild<QLabel*>("delayText");
    const auto area = [&](const QWidget* w) { return QRect(w->mapTo(&page, QPoint(0, 0)), w->size()); };
    const AppTheme modes[] = {{AppThemeMode::light, "Manrope"}, {AppThemeMode::dark, "Manrope"},
                              {AppThemeMode::black, "Manrope"}};
    for (const auto& mode : modes) {
        const ThemeData theme = mode.mode == AppThemeMode::light ? mode.lightTheme() : mode.darkTheme();
        const ColorScheme& s = theme.scheme;
        ThemeApplier::apply(theme);
        animation.advance(1s);
        const QImage shot = page.grab().toImage();
        const QString name = nameOf(mode.mode);
        QDir().mkpath(QStringLiteral(QUILLON_SCREENSHOT_DIR));
        shot.save(QStringLiteral(QUILLON_SCREENSHOT_DIR "/home_proxy_limit_%1.png").arg(name));
        // The chip: its box and its text in the secondary container's pair.
        EXPECT_TRUE(near(shot.pixelColor(area(chip).topLeft() + QPoint(2, chip->height() / 2)),
                         s.secondaryContainer, 2)) << name.toStdString();
        EXPECT_TRUE(hasColour(shot, s.onSecondaryContainer, area(chip), 24)) << name.toStdString();
        // At the limit: the tile's icon and the sentence in the tertiary colour.
        EXPECT_TRUE(hasColour(shot, s.tertiary, area(online), 12)) << name.toStdString();
        EXPECT_TRUE(hasColour(shot, s.tertiary, area(status), 24)) << name.toStdString();
        EXPECT_FALSE(hasColour(shot, s.secondary, area(status), 24)) << name.toStdString();
        // The time-out in the error colour, nothing of it in the text colour.
        EXPECT_TRUE(hasColour(shot, s.error, area(timeout), 24)) << name.toStdString();
        EXPECT_FALSE(hasColour(shot, s.onSurface, area(timeout), 24)) << name.toStdString();
        // The page itself.
        EXPECT_TRUE(near(shot.pixelColor(1, shot.height() - 2), theme.pageBackground, 12)) << name.toStdString();
    }
}

// The status line keeps its own gap of 10 under the tiles, no more.
TEST_F(HomeWidgetsTest, TheDeviceStatusLineSitsTenBelowTheTiles) {
    auto& page = proxyModePage();
    auto* card = page.deviceCard();
    ASSERT_TRUE(spinUntil([&] { return !card->statusText().isEmpty(); }));
    spin();
    const auto* tile = card->findChild<QWidget*>("onlineDevicesTile");
    const auto* status = card->findChild<QWidget*>("deviceStatusLine");
    EXPECT_EQ(status->geometry().top() - tile->geometry().bottom() - 1, 10);
}

}  // namespace
}  // namespace quillon::test
