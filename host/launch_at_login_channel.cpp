#include "launch_at_login_channel.hpp"

#include "ui_engine/method_channel.hpp"

namespace quillon {

void LaunchAtLoginChannel::install(const std::shared_ptr<platform::BinaryMessenger>& messenger) {
    platform::MethodChannel(messenger, name())
        .setMethodCallHandler([](const platform::MethodCall& call, platform::MethodResult result) {
            if (call.method == isEnabledMethod())
                result.success(false);
            else if (call.method == setEnabledMethod())
                result.success();
            else
                result.notImplemented();
        });
}

}  // namespace quillon
