/*
 * Looks up the factory of a route and falls back to a placeholder, also when the stored function
 * is empty.
 */
#include "core/router/page_factories.hpp"

#include "core/router/placeholder_page.hpp"

namespace quillon {

QWidget* PageFactories::make(const QString& routeName, const PageContext& context) const {
    if (auto it = m_factories.find(routeName); it != m_factories.end() && it->second)
        return it->second(context);
    return new PlaceholderPage(routeName);
}

}  // namespace quillon
