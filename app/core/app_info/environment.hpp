#pragma once

#include <QString>

namespace quillon {

// The build environment. Start-up fixes it to dev.
enum class Environment { prod, dev };

inline QString environmentName(Environment e) {
    return e == Environment::prod ? QStringLiteral("prod") : QStringLiteral("dev");
}
inline QString toString(Environment e) { return QStringLiteral("Environment.") + environmentName(e); }

}  // namespace quillon
