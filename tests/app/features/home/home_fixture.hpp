#pragma once

#include "app/core/utils/fake_task_clock.hpp"
#include "app/features/auth/account_fixture.hpp"
#include "app/features/connection/notifier/connection_fixture.hpp"
#include "features/auth/notifier/device_usage_notifier.hpp"
#include "features/home/notifier/connect_flow_notifier.hpp"
#include "core/widget/holder_watch.hpp"
#include "features/home/widget/connection_button.hpp"
#include "features/home/widget/home_page.hpp"

#include <QEvent>
#include <QWidget>

#include <memory>

namespace quillon::test {

// The animations' time, moved by hand.
struct ManualAnimation {
    std::shared_ptr<std::chrono::milliseconds> now =
        std::make_shared<std::chrono::milliseconds>(1000);
    AnimationClock clock() const {
        return [now = now] { return *now; };
    }
    void advance(std::chrono::milliseconds step) {
        *now += step;
        spin();
    }
};

// Counts the events of one type that pass the objects it watches.
struct EventCounter : QObject {
    explicit EventCounter(QEvent::Type type) : type(type) {}
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == type;
        return false;
    }
    QEvent::Type type;
    int count = 0;
};

// The device card's once-a-second ticker on the test's task clock.
inline DeviceUsageClock deviceClockOn(std::shared_ptr<FakeTaskClock> clock) {
    return {[clock] { return clock->now(); },
            [clock](std::chrono::milliseconds period, std::function<void()> tick) {
                struct Ticker {
                    std::shared_ptr<void> alarm;
                    std::function<void()> arm;
                };
                auto ticker = std::make_shared<Ticker>();
                std::weak_ptr<Ticker> weak = ticker;
                ticker->arm = [clock, period, tick, weak] {
                    if (auto t = weak.lock())
                        t->alarm = clock->schedule(period, [tick, weak] {
                            if (auto t = weak.lock()) {
                                t->arm();  // before the tick, which may end the ticker
                                tick();
                            }
                        });
                };
                ticker->arm();
                return Subscription([ticker]() mutable {
                    ticker->arm = {};
                    ticker->alarm.reset();
                    ticker.reset();
                });
            }};
}

// The user's side of the dialogs the connect road may open.
struct HomeDialogs : RecordedDialogs {
    QCoro::Task<> showNoActiveProfile() override {
        ++noActiveProfile;
        co_return;
    }
    // Agreed to once `noticeGate` fires, or at once.
    QCoro::Task<std::optional<bool>> showExperimentalFeatureNotice() override {
        ++notices;
        if (const auto gate = noticeGate) co_await *gate;
        co_return true;
    }
    int noActiveProfile = 0;
    int notices = 0;
    std::shared_ptr<Wakeup> noticeGate;
};

// Approval events as the host would raise them.
struct ApprovalEvents {
    std::shared_ptr<StreamSink<std::monostate>> sink = std::make_shared<StreamSink<std::monostate>>();
    Stream<std::monostate> stream() const {
        return Stream<std::monostate>([sink = sink](StreamSink<std::monostate> s) {
            *sink = s;
            return Subscription([sink] { *sink = {}; });
        });
    }
    void raise() const {
        if (sink->data) sink->data({});
    }
};

// The home screen's holders for real: the connection over a scripted
// engine link, the account and its devices on the local account service,
// settings and secrets in memory, and both clocks in the test's hand.
class HomeFixture : public AccountFixtureOn<ConnectionFixture> {
protected:
    HomeFixture() {
        container.overrideWith<DeviceUsageNotifier>([clock = tasks](Container& c) {
            return std::make_unique<DeviceUsageNotifier>(c, deviceClockOn(clock));
        });
        container.overrideWith<ConnectFlowNotifier>(
            [clock = tasks](Container& c) { return std::make_unique<ConnectFlowNotifier>(c, clock); });
    }

    void SetUp() override {
        ConnectionFixture::SetUp();
        container.get<DialogNotifier>().setPresenter(homeDialogs);
        profiles->current = std::optional(localProfile("p1"));
    }


    // The control on a shown window, once it shows the engine's first status.
    ConnectionButton& mountedButton(const Status& first) {
        repository().current = first;
        auto* button = new ConnectionButton(holders, animation.clock(), &window);
        window.show();
        EXPECT_TRUE(spinUntil([&] { return !notifier().state().isLoading(); }));
        return *button;
    }

    // The home page on the window, shown, once it shows disconnected.
    HomePage& shownHomePage() {
        auto* page = new HomePage(holders,
                                  {animation.clock(), [events = approvals] { return events.stream(); }},
                                  &window);
        window.resize(720, 780);
        page->resize(window.size());
        window.show();
        EXPECT_TRUE(spinUntil([&] { return shows(Status::Disconnected{}); }));
        return *page;
    }

    ApprovalEvents approvals;
    ManualAnimation animation;
    std::shared_ptr<FakeTaskClock> tasks = std::make_shared<FakeTaskClock>();
    std::shared_ptr<HomeDialogs> homeDialogs = std::make_shared<HomeDialogs>();
    QWidget window;
    // What the test builds its views with, as the root view would.
    HolderWatch holders{&window, container};
};

}  // namespace quillon::test
