/*
 * Carries method calls over a named channel of a binary messenger. An outgoing call is encoded and
 * sent, and its reply bytes are decoded into a MethodResponse for a callback or an awaiting
 * coroutine. An incoming message is decoded and passed to the handler with a MethodResult that
 * encodes the answer. On both sides a reply without bytes stands for "not implemented".
 */
#include "ui_engine/method_channel.hpp"

#include <QtGlobal>

#include <coroutine>

namespace quillon::platform {
namespace {

// A malformed reply becomes an error response instead of an exception, so the caller's callback
// still runs and nothing is thrown into the messenger that delivers the bytes.
MethodResponse decodeResponse(const MethodCodec& codec, const std::optional<QByteArray>& reply) {
    if (!reply) return MethodResponse::notImplemented();
    try {
        return codec.decodeEnvelope(*reply);
    } catch (const CodecError& e) {
        return MethodResponse::failure(
            {QStringLiteral("MALFORMED_REPLY"), QString::fromUtf8(e.what()), {}});
    }
}

// Bridges the callback form of invokeMethod to co_await. It keeps its own copies of the method and
// arguments, but refers to the channel, which must still exist when the call is sent.
class ResponseAwaiter {
public:
    ResponseAwaiter(const MethodChannel& channel, QString method, QVariant arguments)
        : m_channel(channel), m_method(std::move(method)), m_arguments(std::move(arguments)) {}

    bool await_ready() const noexcept { return false; }
    // If encoding throws CodecError here, the coroutine resumes at once and the exception comes
    // out of its co_await.
    void await_suspend(std::coroutine_handle<> handle) {
        m_channel.invokeMethod(m_method, m_arguments, [this, handle](const MethodResponse& r) {
            // Stored before resuming, because await_resume reads it and the awaiter may be gone
            // once resume returns.
            m_response = r;
            handle.resume();
        });
    }
    MethodResponse await_resume() { return std::move(*m_response); }

private:
    const MethodChannel& m_channel;
    QString m_method;
    QVariant m_arguments;
    std::optional<MethodResponse> m_response;
};

}  // namespace

MethodChannel::MethodChannel(std::shared_ptr<BinaryMessenger> messenger, QString name,
                             const MethodCodec& codec)
    : m_messenger(std::move(messenger)), m_name(std::move(name)), m_codec(&codec) {}

void MethodChannel::setMethodCallHandler(Handler handler) {
    // Passed on as an empty handler; wrapped in the lambda below, it would throw when the first
    // call came in.
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    // The lambda copies the codec pointer and the name instead of capturing this, so it does not
    // depend on the MethodChannel object staying alive. The codec itself must.
    m_messenger->setMessageHandler(
        m_name, [codec = m_codec, name = m_name, handler = std::move(handler)](
                    const QByteArray& message, BinaryReply reply) {
            MethodCall call;
            try {
                call = codec->decodeMethodCall(message);
            } catch (const CodecError& e) {
                qWarning("undecodable call on %s: %s", qPrintable(name), e.what());
                reply(std::nullopt);
                return;
            }
            handler(call, MethodResult(std::move(reply), *codec));
        });
}

void MethodChannel::invokeMethod(const QString& method, const QVariant& arguments,
                                 ResponseCallback onResponse) const {
    // Encoding comes first, so arguments the codec refuses throw before anything is sent.
    const QByteArray message = m_codec->encodeMethodCall({method, arguments});
    BinaryReply reply;
    if (onResponse) {
        reply = [codec = m_codec, onResponse = std::move(onResponse)](
                    std::optional<QByteArray> bytes) { onResponse(decodeResponse(*codec, bytes)); };
    }
    m_messenger->send(m_name, message, std::move(reply));
}

QCoro::Task<MethodResponse> MethodChannel::call(const QString& method,
                                                const QVariant& arguments) const {
    co_return co_await ResponseAwaiter(*this, method, arguments);
}

}  // namespace quillon::platform
