#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillon {

// One route of a configuration. Children name their parent; shell routes and
// their children carry the branch they live in.
struct Route {
    QString path = {};  // as declared: "/general" for a child of "/settings"
    QString name = {};  // empty for the loading page
    int branch = -1;   // shell branch, -1 at the top level
    QString parent = {};  // the parent's name, for children
    bool customTransition = false;
    // A pop of this page goes to this named route instead of closing it.
    QString popTo = {};
    QString fullPath = {};  // filled in by the configuration
};

// A location the router may show instead of the one asked for, or none.
using RouteRedirect = std::function<std::optional<QString>(const QUrl& location)>;

// The routes, the redirect and its limit. Each build is a new object: the
// router resets its branch stacks when it is handed another one.
class RouteConfig {
public:
    static constexpr int kRedirectLimit = 5;

    // `mobile` is the width class the shell is built with; none when the
    // configuration has no shell.
    RouteConfig(std::vector<Route> routes, RouteRedirect redirect, std::optional<bool> mobile,
                int redirectLimit = kRedirectLimit);

    const std::vector<Route>& routes() const { return m_routes; }
    const RouteRedirect& redirect() const { return m_redirect; }
    int redirectLimit() const { return m_redirectLimit; }
    std::optional<bool> mobile() const { return m_mobile; }
    bool hasShell() const;

    const Route* byName(const QString& name) const;
    // The location of a named route; none for an unknown name.
    std::optional<QString> namedLocation(const QString& name) const;
    // The routes that make up a path, outermost first ("/settings/about":
    // settings, about); empty when nothing matches.
    std::vector<const Route*> match(const QString& path) const;
    // The location of the first route of a shell branch.
    QString branchRoot(int branch) const;

private:
    std::vector<Route> m_routes;
    RouteRedirect m_redirect;
    std::optional<bool> m_mobile;
    int m_redirectLimit;
};

using RouteConfigRef = std::shared_ptr<const RouteConfig>;

// A location's path without query or fragment, without a trailing slash.
QString locationPath(const QString& location);

}  // namespace quillon
