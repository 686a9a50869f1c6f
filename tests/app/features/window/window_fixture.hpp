/*
 * Puts a real WindowNotifier into a container whose window, tray, clock and settings store are all
 * held in memory. A test puts settings first, then calls restore, which makes the notifier and
 * waits for its start, and afterwards drives it through the notifier or the fake window. Passing
 * the store of one world to another plays a second run of the application with the settings the
 * first one left. The fixture adds a log capture and short names for the parts used most.
 */
#pragma once

#include "app/core/utils/fake_task_clock.hpp"
#include "app/features/system_tray/fake_tray_component.hpp"
#include "app/features/window/fake_window_control.hpp"
#include "core/preferences/preferences_store.hpp"
#include "core/widget/holder_watch.hpp"
#include "features/window/notifier/window_notifier.hpp"
#include "key_value_store/memory_key_value_store.hpp"
#include "app/core/preferences/log_capture.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

namespace quillon::test {

// The window behaviour over a fake window and tray, its settings in memory.
// A test may make several, one per run of the application.
class WindowWorld {
public:
    // Both overrides are registered before anything is taken from the container. Without an
    // argument each world gets a fresh, empty store.
    explicit WindowWorld(std::shared_ptr<platform::MemoryKeyValueStore> settings =
                             std::make_shared<platform::MemoryKeyValueStore>())
        : container(Environment::dev), store(std::move(settings)) {
        container.overrideWith<PreferencesStore>(
            [s = store](Container& c) { return PreferencesStore::opened(c, s); });
        // The builder runs at the first request for the notifier, when the members declared below
        // the container exist. It captures this, so the world has to stay at its address.
        container.overrideWith<WindowNotifier>([this](Container& c) {
            return std::make_unique<WindowNotifier>(
                c, WindowNotifierLinks{.window = window,
                                       .tray = tray,
                                       .abortConnection = [this] { return abort(); },
                                       .clock = clock});
        });
    }

    void put(const QString& key, platform::StoredValue value) {
        ASSERT_TRUE(await(store->set(key, std::move(value))));
    }
    std::optional<platform::StoredValue> stored(const QString& key) const { return store->get(key); }

    WindowNotifier& notifier() { return container.get<WindowNotifier>(); }
    // The first use of notifier() builds it, so settings meant for the start must be put before
    // this call.
    void restore() { ASSERT_TRUE(await(notifier().future())); }

    // Stands for disconnecting at exit. It counts first, then waits at the gate if there is one,
    // and only then fails if told to, so a test can combine hanging and failing. The local copy
    // keeps the gate alive during the wait.
    QCoro::Task<> abort() {
        ++aborts;
        const auto gate = abortGate;
        if (gate) co_await *gate;
        if (abortFails) throw FailureException(PlainError{QStringLiteral("engine gone")});
    }

    // Declared first and therefore destroyed last, after holders, which refers to it.
    Container container;
    std::shared_ptr<platform::MemoryKeyValueStore> store;
    std::shared_ptr<FakeWindowControl> window = std::make_shared<FakeWindowControl>();
    std::shared_ptr<FakeTrayComponent> tray = std::make_shared<FakeTrayComponent>();
    std::shared_ptr<FakeTaskClock> clock = std::make_shared<FakeTaskClock>();
    std::shared_ptr<Wakeup> abortGate;
    bool abortFails = false;
    int aborts = 0;
    // What the test builds its views with, as the root view would.
    QObject root;
    HolderWatch holders{&root, container};
};

class WindowFixture : public ::testing::Test {
protected:
    // Declared before the world, so logging is captured from the world's construction through to
    // its destruction.
    LogCapture logs;
    WindowWorld world;
    // References to the world's own pointers, not copies; they must stay declared after world,
    // because members are initialised in that order.
    std::shared_ptr<FakeWindowControl>& window = world.window;
    std::shared_ptr<FakeTrayComponent>& tray = world.tray;
    WindowNotifier& notifier() { return world.notifier(); }
};

}  // namespace quillon::test
