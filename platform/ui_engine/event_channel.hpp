#pragma once

#include "ui_engine/event_sink.hpp"
#include "ui_engine/json_method_codec.hpp"

#include <memory>

namespace quillon::platform {

// A stream of events on one named channel. The sending side sets a stream
// handler; the listening side calls listen and cancel, which reach the
// handler as "listen" and "cancel" calls.
class EventChannel {
public:
    using EventCallback = std::function<void(const QVariant& event)>;
    using ErrorCallback = std::function<void(const MethodError& error)>;
    using DoneCallback = std::function<void()>;

    EventChannel(std::shared_ptr<BinaryMessenger> messenger, QString name,
                 const MethodCodec& codec = JsonMethodCodec::instance());

    const QString& name() const { return m_name; }

    // Sending side. The registration keeps the handler alive; a listen while
    // one is active silences the earlier sink first.
    void setStreamHandler(std::shared_ptr<StreamHandler> handler);

    // Listening side: events, errors and the end of the stream arrive on the
    // UI thread until cancel.
    void listen(const QVariant& arguments, EventCallback onEvent, ErrorCallback onError = {},
                DoneCallback onDone = {});
    void cancel(const QVariant& arguments = {});

private:
    std::shared_ptr<BinaryMessenger> m_messenger;
    QString m_name;
    const MethodCodec* m_codec;
};

}  // namespace quillon::platform
