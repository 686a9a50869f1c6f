#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace quillon {

namespace detail {
class CancelTokenState : public QObject {
    Q_OBJECT
public:
    bool cancelled = false;
Q_SIGNALS:
    void cancelRequested();
};
}  // namespace detail

// Lets a caller abort requests. Copies share one state, so one token can be
// handed to several requests and cancels them all.
class CancelToken {
public:
    CancelToken() : m_state(std::make_shared<detail::CancelTokenState>()) {}

    void cancel() const;
    bool isCancelled() const { return m_state->cancelled; }

    // Calls `fn` once on cancellation, while `context` lives; at once if the
    // token is already cancelled.
    void onCancel(QObject* context, std::function<void()> fn) const;

private:
    std::shared_ptr<detail::CancelTokenState> m_state;
};

}  // namespace quillon
