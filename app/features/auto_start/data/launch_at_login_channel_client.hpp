#pragma once

#include "features/auto_start/data/launch_at_login.hpp"

#include "ui_engine/binary_messenger.hpp"

#include <memory>

namespace quillon {

// Launch at login through the host program's channel: the is-enabled query
// ("isEnabled") and the set-enabled request ("setEnabled" with a boolean).
class LaunchAtLoginChannelClient : public LaunchAtLogin {
public:
    static constexpr char kChannel[] = "com.pelmark.app/launch_at_login";

    explicit LaunchAtLoginChannelClient(std::shared_ptr<platform::BinaryMessenger> messenger)
        : m_messenger(std::move(messenger)) {}

    // Throws when the host answers an error, nothing at all, or no boolean.
    QCoro::Task<bool> isEnabled() override;
    QCoro::Task<> enable() override;
    QCoro::Task<> disable() override;

private:
    std::shared_ptr<platform::BinaryMessenger> m_messenger;
};

}  // namespace quillon
