#pragma once

#include "user_notifications/notification_center.hpp"

#include <QList>

#include <mutex>

namespace quillon::platform {

// Grants every request unless told otherwise, and remembers what was asked.
class SimulatedNotificationCenter : public NotificationCenter {
public:
    ~SimulatedNotificationCenter() override;

    void requestAuthorization(AuthorizationOptions options, AuthorizationCompletion done) override;

    void setAnswer(bool granted, std::optional<QString> error = std::nullopt);
    QList<AuthorizationOptions> requests() const;

private:
    mutable std::mutex m_mutex;
    QList<AuthorizationOptions> m_requests;
    bool m_granted = true;
    std::optional<QString> m_error;
};

}  // namespace quillon::platform
