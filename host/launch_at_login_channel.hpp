#pragma once

#include "launch_at_login_entry.hpp"

#include "ui_engine/binary_messenger.hpp"

#include <memory>

namespace quillon {

// Answers the library's launch-at-login component from this user's autostart
// entry: the query reads whether it is there, the request writes or removes
// it, and a change that could not be made is answered as an error.
class LaunchAtLoginChannel {
public:
    static QString name() { return QStringLiteral("com.pelmark.app/launch_at_login"); }
    static QString isEnabledMethod() { return QStringLiteral("isEnabled"); }
    static QString setEnabledMethod() { return QStringLiteral("setEnabled"); }

    static void install(const std::shared_ptr<platform::BinaryMessenger>& messenger,
                        LaunchAtLoginEntry entry);
};

}  // namespace quillon
