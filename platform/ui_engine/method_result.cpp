/*
 * Encodes the outcome of a method call with the channel's codec and hands the bytes to the reply
 * callback.
 */
#include "ui_engine/method_result.hpp"

namespace quillon::platform {

void MethodResult::success(const QVariant& value) const {
    QByteArray envelope;
    // An unsupported value is discovered only while encoding. Answering with an error envelope
    // keeps the caller from waiting for a reply that would not come.
    try {
        envelope = m_codec->encodeSuccessEnvelope(value);
    } catch (const CodecError& e) {
        envelope = m_codec->encodeErrorEnvelope(
            {QStringLiteral("UNSUPPORTED_RESULT"), QString::fromUtf8(e.what()), {}});
    }
    m_reply(envelope);
}

void MethodResult::error(const QString& code, std::optional<QString> message,
                         const QVariant& details) const {
    QByteArray envelope;
    try {
        envelope = m_codec->encodeErrorEnvelope({code, std::move(message), details});
    } catch (const CodecError&) {
        envelope = m_codec->encodeErrorEnvelope({code, std::move(message), {}});
    }
    m_reply(envelope);
}

void MethodResult::notImplemented() const {
    // No bytes at all is the form MethodChannel decodes as "not implemented".
    m_reply(std::nullopt);
}

}  // namespace quillon::platform
