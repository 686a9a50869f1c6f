#pragma once

#include "user_notifications/notification_center.hpp"

#include <QList>
#include <QThreadPool>

#include <mutex>

namespace quillon::platform {

// Grants every request unless told otherwise, and remembers what was asked.
// Answers arrive on a thread of the centre's own, started with the centre:
// starting a thread later, while the app library opens a library on another,
// would wait for the loader.
class SimulatedNotificationCenter : public NotificationCenter {
public:
    SimulatedNotificationCenter();
    ~SimulatedNotificationCenter() override;

    void requestAuthorization(AuthorizationOptions options, AuthorizationCompletion done) override;

    void setAnswer(bool granted, std::optional<QString> error = std::nullopt);
    QList<AuthorizationOptions> requests() const;

private:
    mutable std::mutex m_mutex;
    QList<AuthorizationOptions> m_requests;
    bool m_granted = true;
    std::optional<QString> m_error;
    QThreadPool m_answers;
};

}  // namespace quillon::platform
