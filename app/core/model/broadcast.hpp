#pragma once

#include "core/model/stream.hpp"

#include <map>
#include <memory>
#include <optional>

namespace quillon {

// A hot source of values: each listener of `stream()` hears the values added
// after it listened, and, when the broadcast replays, the latest value first.
// UI thread only.
template <class T>
class Broadcast {
public:
    explicit Broadcast(bool replayLatest = false) : m_state(std::make_shared<State>()) {
        m_state->replay = replayLatest;
    }

    void add(const T& value) {
        if (m_state->replay) m_state->latest = value;
        // A listener may leave or join while others hear the value.
        const auto listeners = m_state->listeners;
        for (const auto& [id, deliver] : listeners)
            if (m_state->listeners.contains(id)) deliver(value);
    }

    Stream<T> stream() const {
        return Stream<T>([state = m_state](StreamSink<T> sink) {
            if (!sink.data) return Subscription();
            const quint64 id = ++state->next;
            state->listeners.emplace(id, sink.data);
            if (state->latest) sink.data(*state->latest);
            return Subscription([weak = std::weak_ptr<State>(state), id] {
                if (auto s = weak.lock()) s->listeners.erase(id);
            });
        });
    }

private:
    struct State {
        bool replay = false;
        std::optional<T> latest;
        std::map<quint64, std::function<void(const T&)>> listeners;
        quint64 next = 0;
    };
    std::shared_ptr<State> m_state;
};

}  // namespace quillon
