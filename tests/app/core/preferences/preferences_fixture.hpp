#pragma once

#include "core/preferences/preferences_store.hpp"
#include "key_value_store/memory_key_value_store.hpp"
#include "log_capture.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

namespace quillon::test {

// A container whose settings store is open on memory.
class PreferencesFixture : public ::testing::Test {
protected:
    explicit PreferencesFixture(Environment environment = Environment::dev)
        : ownedContainer(std::make_unique<Container>(environment)),
          container(*ownedContainer),
          store(std::make_shared<platform::MemoryKeyValueStore>()) {
        container.overrideWith<PreferencesStore>(
            [s = store](Container& c) { return PreferencesStore::opened(c, s); });
    }

    void put(const QString& key, platform::StoredValue value) {
        ASSERT_TRUE(await(store->set(key, std::move(value))));
    }
    std::optional<platform::StoredValue> stored(const QString& key) const {
        return store->get(key);
    }

    LogCapture logs;
    // Until a test hands it to a root view, which then owns it; the test
    // must not reach `container` once that view is gone.
    std::unique_ptr<Container> ownedContainer;
    Container& container;
    std::shared_ptr<platform::MemoryKeyValueStore> store;
};

}  // namespace quillon::test
