/*
 * Installs one method-call handler that tells the two supported methods apart by name, passes them
 * to the autostart entry and turns the outcome into a channel reply. The handler owns the entry,
 * which is moved into it, so it does not rely on the caller's copy.
 */
#include "launch_at_login_channel.hpp"

#include "host_log.hpp"

#include "ui_engine/method_channel.hpp"

namespace quillon {

void LaunchAtLoginChannel::install(const std::shared_ptr<platform::BinaryMessenger>& messenger,
                                   LaunchAtLoginEntry entry) {
    platform::MethodChannel(messenger, name())
        .setMethodCallHandler([entry = std::move(entry)](const platform::MethodCall& call,
                                                         platform::MethodResult result) {
            if (call.method == isEnabledMethod()) {
                result.success(entry.isRegistered());
            } else if (call.method == setEnabledMethod()) {
                // Checked by exact type, because toBool() would turn a missing argument into false
                // and so ask for the entry to be removed. A number such as 1 is refused too.
                if (call.arguments.typeId() != QMetaType::Bool) {
                    result.error(QStringLiteral("INVALID_ARGS"));
                    return;
                }
                const auto changed = entry.setRegistered(call.arguments.toBool());
                if (changed) {
                    result.success();
                    return;
                }
                // The reason for a failure goes both to the host's log and to the caller.
                HostLog(QStringLiteral("LaunchAtLogin")).line(changed.error().localizedDescription);
                result.error(QStringLiteral("LAUNCH_AT_LOGIN_FAILED"),
                             changed.error().localizedDescription);
            } else {
                result.notImplemented();
            }
        });
}

}  // namespace quillon
