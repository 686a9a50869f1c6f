#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace quillon::platform {

struct AuthorizationOptions {
    bool badge = false;
    bool sound = false;
    bool alert = false;
};

// The user-notification centre of the system.
class NotificationCenter {
public:
    using AuthorizationCompletion = std::function<void(bool granted, std::optional<QString> error)>;

    virtual ~NotificationCenter() = default;
    // The answer arrives on a thread of the notification centre.
    virtual void requestAuthorization(AuthorizationOptions options,
                                      AuthorizationCompletion done) = 0;
};

}  // namespace quillon::platform
