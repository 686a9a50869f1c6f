#pragma once

#include <QCoroTask>

namespace quillon {

// Whether the application starts when the user logs in, as the system keeps
// it. Errors of the system reach the caller as FailureException.
class LaunchAtLogin {
public:
    virtual ~LaunchAtLogin() = default;

    virtual QCoro::Task<bool> isEnabled() = 0;
    // Each asks first and changes only what differs.
    virtual QCoro::Task<> enable() = 0;
    virtual QCoro::Task<> disable() = 0;
};

}  // namespace quillon
