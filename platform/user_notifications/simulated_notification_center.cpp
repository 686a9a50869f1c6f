/*
 * Stands in for the system's notification centre: it records requests and answers them from a
 * configurable result on its own worker thread.
 */
#include "user_notifications/simulated_notification_center.hpp"

namespace quillon::platform {

SimulatedNotificationCenter::SimulatedNotificationCenter() {
    // With a single thread, answers run one after another. The expiry of -1 keeps that thread from
    // ending when idle, and the empty job makes it start now.
    m_answers.setMaxThreadCount(1);
    m_answers.setExpiryTimeout(-1);
    m_answers.start([] {});
}

SimulatedNotificationCenter::~SimulatedNotificationCenter() {
    m_answers.waitForDone();
}

void SimulatedNotificationCenter::requestAuthorization(AuthorizationOptions options,
                                                       AuthorizationCompletion done) {
    bool granted;
    std::optional<QString> error;
    {
        // The answer is copied under the lock and delivered without it, so the callback may call
        // setAnswer or requests. A later setAnswer does not alter answers already queued.
        std::lock_guard lock(m_mutex);
        m_requests.append(options);
        granted = m_granted;
        error = m_error;
    }
    m_answers.start([done = std::move(done), granted, error] {
        if (done) done(granted, error);
    });
}

void SimulatedNotificationCenter::setAnswer(bool granted, std::optional<QString> error) {
    std::lock_guard lock(m_mutex);
    m_granted = granted;
    m_error = std::move(error);
}

QList<AuthorizationOptions> SimulatedNotificationCenter::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

}  // namespace quillon::platform
