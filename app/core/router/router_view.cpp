/*
 * Shows one page at a time in a stacked layout: the blank page, a top-level page or the shell.
 * Each notice of the router's holder runs follow, which notes the focus, has showFor reuse or
 * build the page and showOnly delete the others, then settles the focus if the page changed. The
 * blank page stays as long as the view, while m_top and m_shell are guarded pointers that turn
 * null on deletion, so at most one of them is left after an update.
 */
#include "core/router/router_view.hpp"

#include "core/router/adaptive_layout/my_adaptive_layout.hpp"
#include "core/router/placeholder_page.hpp"
#include "core/router/router_notifier.hpp"
#include "core/widget/focus_stops.hpp"

#include <QStackedLayout>

namespace quillon {

RouterView::RouterView(const HolderWatch& holders, PageFactories pages, QWidget* parent)
    : QWidget(parent), m_pages(std::move(pages)), m_watch(this, holders) {
    setObjectName(QStringLiteral("routerView"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_blank = new PlaceholderPage(QString(), this);
    m_stack->addWidget(m_blank);
    m_watch.watch<RouterNotifier>([this](RouterNotifier& n) { follow(n.router()); });
}

QWidget* RouterView::currentPage() const { return m_stack->currentWidget(); }

void RouterView::showOnly(QWidget* page) {
    // Switched before the deletions, so the layout need not pick a page of its own when the
    // current one goes.
    m_stack->setCurrentWidget(page);
    // What is not shown goes, as a replaced page does.
    if (m_top && m_top != page) {
        delete m_top;
        m_topLocation.clear();
    }
    if (m_shell && m_shell != page) {
        delete m_shell;
        m_shellConfig.reset();
    }
}

void RouterView::follow(AppRouter& router) {
    // Taken before anything goes: a page that goes takes the focus with it.
    // A focus outside the pages (an open dialog) is left where it is.
    QWidget* focus = window()->focusWidget();
    const bool focusHere = !focus || focus == this || isAncestorOf(focus) || focus->isAncestorOf(this);
    const QString focusedName = focus && isAncestorOf(focus) ? focus->objectName() : QString();
    // Guarded, because showFor may delete this page: it then reads as null and counts as changed,
    // even if a new page got the same address.
    const QPointer<QWidget> shown = m_stack->currentWidget();
    showFor(router);
    if (focusHere && m_stack->currentWidget() != shown.data()) settleFocus(focusedName);
}

void RouterView::settleFocus(const QString& focusedName) {
    QWidget* page = m_stack->currentWidget();
    if (!focusedName.isEmpty())
        for (QWidget* w : page->findChildren<QWidget*>(focusedName))
            if (focusIfStop(w)) return;
    // The shell's page before its navigation.
    if (page == m_shell && m_shell->branch(m_shell->currentIndex())->takeFocus()) return;
    focusFirstStop(page);
}

void RouterView::showFor(AppRouter& router) {
    const RouterState& state = router.state();
    const Route* page = state.page();
    if (!page || page->name.isEmpty()) {
        showOnly(m_blank);
        return;
    }
    if (state.branch >= 0) {
        // The shell is kept while the configuration is the same and just follows the state; a new
        // configuration gets a new shell.
        if (!m_shell || m_shellConfig != state.config) {
            delete m_shell;
            m_shellConfig = state.config;
            m_shell = m_watch.make<MyAdaptiveLayout>(m_pages, state.config->mobile().value_or(false), this);
            m_stack->addWidget(m_shell);
        } else {
            m_shell->follow(state);
        }
        showOnly(m_shell);
        return;
    }
    // The same route at another location gets a fresh page too. The route name is kept as a
    // property on the page for this comparison.
    if (!m_top || m_topLocation != state.location || m_top->property("route") != page->name) {
        delete m_top;
        m_top = m_pages.make(page->name, {m_watch, &router, state.location});
        m_top->setProperty("route", page->name);
        m_topLocation = state.location;
        m_stack->addWidget(m_top);
    }
    showOnly(m_top);
}

}  // namespace quillon
