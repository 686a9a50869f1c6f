/*
 * Holds the route table and answers lookups by name, path and branch with linear searches, so the
 * first match wins. The constructor fills in full paths and inherited branches, on which the
 * lookups rely. Returned pointers refer into m_routes and are valid only while the configuration
 * exists.
 */
#include "core/router/route_config.hpp"

namespace quillon {

RouteConfig::RouteConfig(std::vector<Route> routes, RouteRedirect redirect,
                         std::optional<bool> mobile, int redirectLimit)
    : m_routes(std::move(routes)),
      m_redirect(std::move(redirect)),
      m_mobile(mobile),
      m_redirectLimit(redirectLimit) {
    for (Route& r : m_routes) {
        r.fullPath = r.path;
        if (r.parent.isEmpty()) continue;
        // Parents must come before their children in the list, as the parent's full path is read
        // here: "/settings" plus "/about" gives "/settings/about".
        const Route* parent = byName(r.parent);
        if (!parent) throw std::logic_error("route " + r.name.toStdString() + " has no parent");
        r.fullPath = parent->fullPath + r.path;
        r.branch = parent->branch;
    }
}

bool RouteConfig::hasShell() const {
    return std::any_of(m_routes.begin(), m_routes.end(), [](const Route& r) { return r.branch >= 0; });
}

const Route* RouteConfig::byName(const QString& name) const {
    // Stops the walk up the parents in match, even though a route itself may have an empty name.
    if (name.isEmpty()) return nullptr;
    for (const Route& r : m_routes)
        if (r.name == name) return &r;
    return nullptr;
}

std::optional<QString> RouteConfig::namedLocation(const QString& name) const {
    if (const Route* r = byName(name)) return r->fullPath;
    return std::nullopt;
}

std::vector<const Route*> RouteConfig::match(const QString& path) const {
    for (const Route& r : m_routes) {
        if (r.fullPath != path) continue;
        std::vector<const Route*> chain{&r};
        // Each ancestor goes in at the front, so the outermost route ends up first.
        for (const Route* p = byName(r.parent); p; p = byName(p->parent)) chain.insert(chain.begin(), p);
        return chain;
    }
    return {};
}

QString RouteConfig::branchRoot(int branch) const {
    for (const Route& r : m_routes)
        if (r.branch == branch && r.parent.isEmpty()) return r.fullPath;
    return {};
}

QString locationPath(const QString& location) {
    // "/settings/?tab=1#top" becomes "/settings/" here and "/settings" after the loop; a lone "/"
    // is kept.
    QString path = location.section(QLatin1Char('#'), 0, 0).section(QLatin1Char('?'), 0, 0);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

}  // namespace quillon
