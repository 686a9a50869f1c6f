/*
 * Keeps a stack of page widgets in step with the router's chain. follow() keeps the pages whose
 * routes still match from the bottom up, closes those above them and builds the new ones; place()
 * then shows just the top page. Closing one page, or opening one above another, can slide if its
 * route has the custom transition. Focus changes are recorded per branch and per page, and
 * takeFocus() and refocusTop() use those records to put the focus back.
 */
#include "core/router/adaptive_layout/branch_view.hpp"

#include "core/router/custom_transition.hpp"
#include "core/router/page_transitions_notifier.hpp"
#include "core/router/router_notifier.hpp"
#include "core/widget/focus_stops.hpp"

#include <QApplication>

namespace quillon {

BranchView::BranchView(const QString& name, const PageFactories& pages, const HolderWatch& shell,
                       QWidget* parent)
    : QWidget(parent), m_pages(pages), m_watch(this, shell) {
    setObjectName(name + QStringLiteral("Branch"));
    setFocusPolicy(Qt::NoFocus);
    // Focus moving to nothing or out of the branch is ignored, so the remembered control survives
    // a visit to the navigation.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || !isAncestorOf(now)) return;
        m_lastFocus = now;
        for (Entry& e : m_entries)
            if (e.page->isAncestorOf(now)) e.focus = now;
    });
}

QStringList BranchView::stack() const {
    QStringList names;
    for (const Entry& e : m_entries) names << e.route;
    return names;
}

void BranchView::follow(const RouterState& state) {
    const auto& chain = state.chain;
    size_t common = 0;
    // With pages A, B, C and a chain A, B, D, common ends at 2: one page is popped and one pushed,
    // so A and B keep their widgets and their state.
    while (common < chain.size() && common < m_entries.size() &&
           chain[common]->name == m_entries[common].route)
        ++common;
    const size_t popped = m_entries.size() - common;
    const size_t pushed = chain.size() - common;
    // Hiding the page that held the focus hands it to whatever comes next,
    // out of the branch (the rail): it goes to the page that opens instead.
    const bool focusInside = holdsFocus();
    if (m_transition) m_transition->setCurrentTime(m_transition->duration());  // ends it

    // One page closed by its route's slide: it slides out, then goes.
    if (popped == 1 && pushed == 0 && !m_entries.empty()) {
        Entry top = m_entries.back();
        // The page leaves the list before place() runs, so the page below counts as the top one
        // and is shown.
        m_entries.pop_back();
        const Route* route = state.config ? state.config->byName(top.route) : nullptr;
        QWidget* focus = QApplication::focusWidget();
        // The focus moves to the page below only if it was on the closing page; focus held
        // elsewhere, such as in the navigation, is left alone.
        const bool focusLeaves = focus && top.page->isAncestorOf(focus);
        place();
        if (focusLeaves) refocusTop();
        if (route && route->customTransition) {
            top.page->show();
            // place() has just raised the page below, so the closing page is lifted over it again
            // for its slide.
            top.page->raise();
            m_transition = CustomTransition::slide(top.page, false, animated(),
                                                   [page = top.page] { page->deleteLater(); });
        } else {
            delete top.page;
        }
        return;
    }
    while (m_entries.size() > common) {
        delete m_entries.back().page;
        m_entries.pop_back();
    }
    QPointer<AppRouter> router;
    m_watch.act<RouterNotifier>([&](RouterNotifier& n) { router = &n.router(); });
    for (size_t i = common; i < chain.size(); ++i) {
        QWidget* page = m_pages.make(chain[i]->name, {m_watch, router, state.location});
        // A widget is hidden by a change of parent; place() shows the page if it ends up on top.
        page->setParent(this);
        m_entries.push_back({chain[i]->name, page, nullptr});
    }
    place();
    if (focusInside && pushed > 0) refocusTop();
    if (pushed == 1 && common > 0 && chain.back()->customTransition) {
        // The page below stays in sight while the new one slides over it.
        QPointer<QWidget> below = m_entries[common - 1].page;
        // place() has just hidden this page. When the slide is over it is hidden again, unless it
        // was deleted or has become the top page in the meantime.
        below->show();
        m_transition = CustomTransition::slide(m_entries.back().page, true, animated(), [this, below] {
            if (below && below != topPage()) below->hide();
        });
    }
}

bool BranchView::animated() const {
    bool animated = false;
    m_watch.act<PageTransitionsNotifier>([&](PageTransitionsNotifier& t) { animated = t.animated(); });
    return animated;
}

void BranchView::place() {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        QWidget* page = m_entries[i].page;
        page->setGeometry(rect());
        page->setVisible(i + 1 == m_entries.size());
    }
    if (QWidget* top = topPage()) top->raise();
}

void BranchView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Hidden pages are resized too, so that they already fit when a page above them closes.
    for (const Entry& e : m_entries) e.page->resize(size());
}

bool BranchView::holdsFocus() const {
    QWidget* focus = QApplication::focusWidget();
    // isAncestorOf() does not count the widget itself, hence the separate comparison.
    return focus && (focus == this || isAncestorOf(focus));
}

bool BranchView::takeFocus() {
    if (isAncestorOf(m_lastFocus) && focusIfStop(m_lastFocus)) return true;
    return refocusTop();
}

// Tries the remembered control first, then the page itself, then the first stop inside it.
bool BranchView::refocusTop() {
    if (m_entries.empty()) return false;
    const Entry& entry = m_entries.back();
    if (entry.page->isAncestorOf(entry.focus) && focusIfStop(entry.focus)) return true;
    return focusIfStop(entry.page) || focusFirstStop(entry.page);
}

}  // namespace quillon
