/*
 * Builds an event stream from method calls and plain messages on one channel name. The listening
 * side calls "listen" and "cancel"; the sending side answers these through its StreamHandler and
 * sends events through an EventSink as encoded envelopes, with an empty message for the end. A
 * sink's active flag decides whether it may still send.
 */
#include "ui_engine/event_channel.hpp"

#include "ui_engine/method_channel.hpp"

namespace quillon::platform {

EventChannel::EventChannel(std::shared_ptr<BinaryMessenger> messenger, QString name,
                           const MethodCodec& codec)
    : m_messenger(std::move(messenger)), m_name(std::move(name)), m_codec(&codec) {}

void EventChannel::setStreamHandler(std::shared_ptr<StreamHandler> handler) {
    MethodChannel calls(m_messenger, m_name, *m_codec);
    if (!handler) {
        calls.setMethodCallHandler({});
        return;
    }
    // The handler gets copied, as deliver does before each call, so the current stream sits behind
    // a shared pointer that all copies see.
    auto current = std::make_shared<std::shared_ptr<EventSink::State>>();
    calls.setMethodCallHandler([messenger = m_messenger, name = m_name, codec = m_codec, handler,
                                current](const MethodCall& call, MethodResult result) {
        if (call.method == QLatin1String("listen")) {
            if (*current) (*current)->active = false;
            auto state = std::make_shared<EventSink::State>();
            state->messenger = messenger;
            state->channel = name;
            state->codec = codec;
            *current = state;
            // The sink is already active here, so the handler may send events from within
            // onListen. If it returns an error, the sink is silenced and a later "cancel" finds no
            // active stream.
            if (auto error = handler->onListen(call.arguments, EventSink(state))) {
                state->active = false;
                result.error(error->code, error->message, error->details);
            } else {
                result.success();
            }
        } else if (call.method == QLatin1String("cancel")) {
            // Also the answer when the stream has already ended by itself, since endOfStream
            // clears the same flag.
            if (!*current || !(*current)->active) {
                result.error(QStringLiteral("error"), QStringLiteral("No active stream to cancel"));
                return;
            }
            (*current)->active = false;
            current->reset();
            if (auto error = handler->onCancel(call.arguments))
                result.error(error->code, error->message, error->details);
            else
                result.success();
        } else {
            result.notImplemented();
        }
    });
}

void EventChannel::listen(const QVariant& arguments, EventCallback onEvent, ErrorCallback onError,
                          DoneCallback onDone) {
    // Installed before the "listen" call goes out, so the first events already find a handler.
    m_messenger->setMessageHandler(m_name, [codec = m_codec, onEvent, onError, onDone](
                                               const QByteArray& message, BinaryReply reply) {
        // Events carry no answer, so the sender is released before any callback runs.
        reply(std::nullopt);
        if (message.isEmpty()) {
            if (onDone) onDone();
            return;
        }
        MethodResponse event = MethodResponse::notImplemented();
        try {
            // An event that cannot be decoded reaches onError as MALFORMED_EVENT instead of
            // throwing into the messenger.
            event = codec->decodeEnvelope(message);
        } catch (const CodecError& e) {
            event = MethodResponse::failure(
                {QStringLiteral("MALFORMED_EVENT"), QString::fromUtf8(e.what()), {}});
        }
        if (event.isSuccess()) {
            if (onEvent) onEvent(event.value());
        } else if (onError) {
            onError(event.error());
        }
    });
    MethodChannel(m_messenger, m_name, *m_codec)
        .invokeMethod(QStringLiteral("listen"), arguments, [onError](const MethodResponse& r) {
            if (r.isError() && onError) onError(r.error());
        });
}

// Removes the handler first, so events still on their way when "cancel" is sent no longer reach
// the callbacks.
void EventChannel::cancel(const QVariant& arguments) {
    m_messenger->setMessageHandler(m_name, {});
    MethodChannel(m_messenger, m_name, *m_codec).invokeMethod(QStringLiteral("cancel"), arguments);
}

}  // namespace quillon::platform
