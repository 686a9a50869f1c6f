#pragma once

#include "ui_engine/binary_messenger.hpp"
#include "ui_engine/method_codec.hpp"

#include <atomic>
#include <memory>

namespace quillon::platform {

// Where a stream handler sends the events of one listen. It goes quiet once
// the listener cancels or listens again.
class EventSink {
public:
    struct State {
        std::shared_ptr<BinaryMessenger> messenger;
        QString channel;
        const MethodCodec* codec;
        std::atomic<bool> active{true};
    };

    explicit EventSink(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    void success(const QVariant& event) const;
    void error(const QString& code, std::optional<QString> message = std::nullopt,
               const QVariant& details = {}) const;
    void endOfStream() const;
    bool isActive() const { return m_state->active; }

private:
    std::shared_ptr<State> m_state;
};

// The sending side of an event channel.
class StreamHandler {
public:
    virtual ~StreamHandler() = default;
    virtual std::optional<MethodError> onListen(const QVariant& arguments, EventSink sink) = 0;
    virtual std::optional<MethodError> onCancel(const QVariant& arguments) = 0;
};

}  // namespace quillon::platform
