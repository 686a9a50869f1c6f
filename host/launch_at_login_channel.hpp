#pragma once

#include "ui_engine/binary_messenger.hpp"

#include <memory>

namespace quillon {

// Answers the library's launch-at-login component: launch at login always
// reads as disabled and switching it on has no effect.
class LaunchAtLoginChannel {
public:
    static QString name() { return QStringLiteral("com.pelmark.app/launch_at_login"); }
    static QString isEnabledMethod() { return QStringLiteral("isEnabled"); }
    static QString setEnabledMethod() { return QStringLiteral("setEnabled"); }

    static void install(const std::shared_ptr<platform::BinaryMessenger>& messenger);
};

}  // namespace quillon
