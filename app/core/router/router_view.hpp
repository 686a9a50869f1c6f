#pragma once

#include "core/router/adaptive_layout/my_adaptive_layout.hpp"
#include "core/router/app_router.hpp"
#include "core/router/page_factories.hpp"
#include "core/widget/holder_watch.hpp"

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace quillon {


// Shows what the router shows: a top-level page, the shell with both
// branches, or the blank page of the loading configuration and of the error
// page. Pages come from the factories registered per route name. It follows
// the router through its holder.
class RouterView : public QWidget {
    Q_OBJECT

public:
    RouterView(const HolderWatch& holders, PageFactories pages, QWidget* parent = nullptr);

    QWidget* currentPage() const;
    MyAdaptiveLayout* shell() const { return m_shell; }

private:
    void follow(AppRouter& router);
    void showFor(AppRouter& router);
    void showOnly(QWidget* page);
    // After the shown page changed with the focus in it (or nowhere): the
    // same control where the new page has it, else its first stop.
    void settleFocus(const QString& focusedName);

    PageFactories m_pages;
    QStackedLayout* m_stack;
    QWidget* m_blank;
    QPointer<QWidget> m_top;
    QString m_topLocation;
    QPointer<MyAdaptiveLayout> m_shell;
    RouteConfigRef m_shellConfig;
    HolderWatch m_watch;
};

}  // namespace quillon
