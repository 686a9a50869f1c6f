/*
 * Cancellation is a one-way flag plus a signal: earlier hooks wait for the signal, late ones run
 * at once.
 */
#include "core/http_client/cancel_token.hpp"

namespace quillon {

void CancelToken::cancel() const {
    if (m_state->cancelled) return;
    // Set before the signal, so a hook calling `cancel` again returns early.
    m_state->cancelled = true;
    Q_EMIT m_state->cancelRequested();
}

void CancelToken::onCancel(QObject* context, std::function<void()> fn) const {
    if (m_state->cancelled) {
        fn();
        return;
    }
    QObject::connect(m_state.get(), &detail::CancelTokenState::cancelRequested, context,
                     std::move(fn), Qt::SingleShotConnection);
}

}  // namespace quillon
