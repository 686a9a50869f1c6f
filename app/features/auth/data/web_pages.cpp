/*
 * Derives each page address from the one web base through serviceUrl, so a base with or without a
 * trailing slash gives the same result and a query on the base is dropped.
 */
#include "features/auth/data/web_pages.hpp"

#include "features/auth/data/service_endpoints.hpp"

namespace quillon {

QUrl WebPages::site() const { return serviceUrl(base, QStringLiteral("/")); }
QUrl WebPages::terms() const { return serviceUrl(base, QStringLiteral("/legal/terms")); }
QUrl WebPages::privacy() const { return serviceUrl(base, QStringLiteral("/legal/privacy")); }
QUrl WebPages::dataCollection() const { return serviceUrl(base, QStringLiteral("/legal/data-collection")); }
QUrl WebPages::license() const { return serviceUrl(base, QStringLiteral("/legal/license")); }

}  // namespace quillon
