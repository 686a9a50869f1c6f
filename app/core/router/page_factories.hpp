#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <map>

class QWidget;

namespace quillon {

class AppRouter;
class HolderWatch;

// What a page is made with: the holders of the view that shows it (the
// page builds on them through `holders.make<Page>(...)`), the router while
// it exists, and the full location it is shown for (query included).
struct PageContext {
    const HolderWatch& holders;
    QPointer<AppRouter> router;
    QString location;
};

using PageFactory = std::function<QWidget*(const PageContext& context)>;

// The page of each route name. A route without a factory shows a
// placeholder page that names it.
class PageFactories {
public:
    void add(const QString& routeName, PageFactory factory) {
        m_factories[routeName] = std::move(factory);
    }
    QWidget* make(const QString& routeName, const PageContext& context) const;

private:
    std::map<QString, PageFactory> m_factories;
};

}  // namespace quillon
