/*
 * Encodes the events of one listen and sends them on its channel, until the shared active flag is
 * cleared.
 */
#include "ui_engine/event_sink.hpp"

namespace quillon::platform {

void EventSink::success(const QVariant& event) const {
    if (!m_state->active) return;
    m_state->messenger->send(m_state->channel, m_state->codec->encodeSuccessEnvelope(event));
}

void EventSink::error(const QString& code, std::optional<QString> message,
                      const QVariant& details) const {
    if (!m_state->active) return;
    m_state->messenger->send(
        m_state->channel, m_state->codec->encodeErrorEnvelope({code, std::move(message), details}));
}

void EventSink::endOfStream() const {
    // Tests and clears the flag in one step, so the empty end message goes out once even if two
    // threads end the stream.
    if (!m_state->active.exchange(false)) return;
    m_state->messenger->send(m_state->channel, QByteArray());
}

}  // namespace quillon::platform
