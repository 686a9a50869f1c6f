#pragma once

#include "core/app_info/app_info_entity.hpp"
#include "core/state/holder.hpp"

namespace quillon {

// What the package says about itself: set by the build.
struct PackageInfo {
    QString name;
    QString version;
    QString buildNumber;
    static PackageInfo current();
};

// The application info, resolved once at start-up and kept.
class AppInfo : public AsyncNotifier<AppInfoEntity> {
public:
    explicit AppInfo(Container& container) : AsyncNotifier(container) {}
    QString describeState() const override;

protected:
    FallibleFlow<AppInfoEntity> build() override;
};

}  // namespace quillon
