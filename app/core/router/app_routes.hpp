#pragma once

#include "core/router/route_config.hpp"
#include "core/router/route_gates.hpp"

#include <memory>

namespace quillon {

// The route names the screens and their links use.
namespace route {
inline const QString login = QStringLiteral("login");
inline const QString authCallback = QStringLiteral("authCallback");
inline const QString noSubscription = QStringLiteral("noSubscription");
inline const QString home = QStringLiteral("home");
inline const QString settings = QStringLiteral("settings");
inline const QString general = QStringLiteral("general");
inline const QString about = QStringLiteral("about");
inline const QString intro = QStringLiteral("intro");
}  // namespace route

// Where the top-level routes stand: the route table, the gates and the
// pages that go somewhere by location all read them here.
namespace route_path {
inline const QString login = QStringLiteral("/login");
inline const QString authCallback = QStringLiteral("/auth/callback");
inline const QString noSubscription = QStringLiteral("/no-subscription");
inline const QString home = QStringLiteral("/home");
inline const QString settings = QStringLiteral("/settings");
inline const QString intro = QStringLiteral("/intro");
}  // namespace route_path

// The two shell branches by index: "home" for 0, "settings" for 1.
QString getNameOfBranch(int index);

// The full configuration for one set of gates. Its redirect takes the
// pending deep link from `pendingDeepLink`, shared with whoever stores it.
RouteConfigRef buildRouteConfig(const RouteGates& gates, std::shared_ptr<QString> pendingDeepLink);

// Shown until the width class is known: one blank, nameless "/home" page
// and no redirect.
RouteConfigRef loadingConfig();

}  // namespace quillon
