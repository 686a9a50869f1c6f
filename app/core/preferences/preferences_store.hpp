#pragma once

#include "core/state/holder.hpp"

#include "key_value_store/key_value_store.hpp"

#include <memory>

namespace quillon {

// The process-wide accessor of the open settings store. Start-up waits for it
// in its "preferences" step, before any setting holder is made.
class PreferencesStore : public AsyncNotifier<std::shared_ptr<platform::KeyValueStore>> {
public:
    // Opens the JSON file store in the application support folder.
    explicit PreferencesStore(Container& c);

    // The open store; throws std::logic_error when it is not open yet.
    platform::KeyValueStore& store() const;
    // The same, shared, for holders that keep it.
    std::shared_ptr<platform::KeyValueStore> sharedStore() const;

    // For tests and the composition root: a holder that is already open on
    // `store`.
    static std::unique_ptr<PreferencesStore> opened(Container& c,
                                                    std::shared_ptr<platform::KeyValueStore> store);

    QString describeState() const override;

protected:
    FallibleFlow<std::shared_ptr<platform::KeyValueStore>> build() override;

private:
    std::shared_ptr<platform::KeyValueStore> m_given;
};

}  // namespace quillon
