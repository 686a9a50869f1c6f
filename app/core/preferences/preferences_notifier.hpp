#pragma once

#include "core/preferences/preferences_entry.hpp"
#include "core/preferences/preferences_store.hpp"
#include "core/state/holder.hpp"

#include <QPointer>

#include <functional>

namespace quillon {

template <class T, class S>
class PreferenceAccessor;

// Where a setting's holder finds its store; by default the settings store.
using PreferenceStoreSource = std::function<std::shared_ptr<platform::KeyValueStore>(Container&)>;

// Publishes the current value of one setting. The value is read once, when
// the holder is made; afterwards it changes only through `update`, so values
// written to the store by other paths are not seen.
template <class T, class S = T>
class PreferencesNotifier : public Notifier<T> {
public:
    PreferencesNotifier(Container& c, PreferencesEntry<T, S> entry)
        : Notifier<T>(c, entry.read()), m_entry(std::move(entry)) {}

    // An accessor of the one process-wide holder of the setting, kept for
    // the life of the container.
    static PreferenceAccessor<T, S> create(Preference<T, S> preference) {
        return PreferenceAccessor<T, S>(std::move(preference), false);
    }
    // The same, but the holder goes once nothing watches it and is read
    // again when next asked for.
    static PreferenceAccessor<T, S> createAutoDispose(Preference<T, S> preference) {
        return PreferenceAccessor<T, S>(std::move(preference), true);
    }
    // Like `create`, over another store than the settings store.
    static PreferenceAccessor<T, S> createIn(PreferenceStoreSource store, Preference<T, S> preference) {
        return PreferenceAccessor<T, S>(std::move(preference), false, std::move(store));
    }

    const PreferencesEntry<T, S>& entry() const { return m_entry; }

    // Writes the value; only when the store took it does it become the state.
    // A refused or failed write keeps the state and raises nothing.
    Flow<> update(T value) {
        // The write runs on a copy: the holder, and its entry with it, may
        // go while the store writes.
        const PreferencesEntry<T, S> entry = m_entry;
        const bool stored = co_await entry.write(value);
        if (stored) this->setState(std::move(value));
    }

    QString describeState() const override {
        return m_entry.sensitive() ? preference::redacted() : preference::text(this->state());
    }
    bool carriesSecrets() const override { return m_entry.sensitive(); }

private:
    PreferencesEntry<T, S> m_entry;
};

// Finds or makes the holder of one setting in a container. Holders are made
// on first use from the open store, so the store must be open by then.
template <class T, class S = T>
class PreferenceAccessor {
public:
    using Holder = PreferencesNotifier<T, S>;

    PreferenceAccessor(Preference<T, S> preference, bool autoDispose, PreferenceStoreSource store = {})
        : m_preference(std::make_shared<const Preference<T, S>>(std::move(preference))),
          m_autoDispose(autoDispose),
          m_store(std::move(store)) {}

    const Preference<T, S>& preference() const { return *m_preference; }
    const QString& key() const { return m_preference->key; }

    Holder& get(Container& c) const {
        const bool made = !c.contains<Holder>(key());
        Holder& holder = c.get<Holder>(key(), [p = m_preference, source = m_store](Container& cc) {
            auto store = source ? source(cc) : cc.get<PreferencesStore>().sharedStore();
            return std::make_unique<Holder>(
                cc, PreferencesEntry<T, S>(std::move(store), p->resolved(cc)));
        });
        if (made && m_autoDispose) c.setAutoDispose(holder);
        return holder;
    }

    // The holder and a watch that keeps an auto-dispose holder alive.
    std::pair<Holder*, Container::Ref> watch(Container& c) const {
        Holder& holder = get(c);
        return {&holder, c.watch(holder)};
    }

private:
    std::shared_ptr<const Preference<T, S>> m_preference;
    bool m_autoDispose;
    PreferenceStoreSource m_store;
};

}  // namespace quillon
