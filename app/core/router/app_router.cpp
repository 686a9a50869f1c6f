/*
 * Turns each requested location into a RouterState: the configuration's redirect runs first, the
 * location it settles on is matched to a chain of routes, and the finished state replaces the old
 * one before changed is emitted. Going by name, by branch or back only picks a location and hands
 * it to show(). A location that matches no route gives the error page, which queues a move to
 * "home" for a later event loop turn.
 */
#include "core/router/app_router.hpp"

#include "core/logger/logger.hpp"

#include <QTimer>

namespace quillon {
namespace {
constexpr NamedLogger log{u"AppRouter"};
}  // namespace

AppRouter::AppRouter(RouteConfigRef config, QString initialLocation, QObject* parent)
    : QObject(parent) {
    m_state.config = std::move(config);
    show(initialLocation);
}

void AppRouter::setConfig(RouteConfigRef config) {
    if (!config || config == m_state.config) return;
    m_state.config = std::move(config);
    // Must be emptied before show(), which copies the old state and then records the current
    // branch again.
    m_state.branchLocations = {};
    show(m_state.location);
}

void AppRouter::refresh() { show(m_state.location); }

void AppRouter::go(const QString& location) { show(location); }

bool AppRouter::goNamed(const QString& name) {
    const auto location = config().namedLocation(name);
    if (!location) return false;
    show(*location);
    return true;
}

bool AppRouter::pop() {
    const Route* page = m_state.page();
    if (!page) return false;
    // With the chain settings, general this shows the path of settings; with settings alone the
    // chain has one entry and popTo decides.
    if (m_state.chain.size() > 1) {
        show(m_state.chain[m_state.chain.size() - 2]->fullPath);
        return true;
    }
    if (!page->popTo.isEmpty()) return goNamed(page->popTo);
    return false;
}

void AppRouter::goBranch(int index, bool initialLocation) {
    if (index < 0 || index >= int(m_state.branchLocations.size())) return;
    const QString& last = m_state.branchLocations[index];
    show(initialLocation || last.isEmpty() ? config().branchRoot(index) : last);
}

void AppRouter::show(const QString& asked) {
    const RouteConfig& cfg = config();
    QString location = asked;
    bool error = false;
    int redirects = 0;
    if (cfg.redirect()) {
        while (auto next = cfg.redirect()(QUrl(location))) {
            if (*next == location) break;
            // The limit counts redirects already followed: with a limit of 2, a third differing
            // answer leads to the error page.
            if (redirects == cfg.redirectLimit()) {
                log().warning(QStringLiteral("too many redirects from [%1]").arg(locationPath(asked)));
                error = true;
                break;
            }
            ++redirects;
            location = *next;
        }
    }
    RouterState next = m_state;
    next.location = location;
    next.chain = error ? std::vector<const Route*>{} : cfg.match(locationPath(location));
    next.errorPage = next.chain.empty();
    next.branch = next.errorPage ? -1 : next.chain.front()->branch;
    if (next.branch >= 0) next.branchLocations[next.branch] = location;
    m_state = std::move(next);
    Q_EMIT changed();
    if (m_state.errorPage) scheduleErrorRecovery();
}

void AppRouter::scheduleErrorRecovery() {
    // One queued move is enough for several failing locations in the same turn.
    if (m_recoveryQueued) return;
    m_recoveryQueued = true;
    // The blank page gets its frame first.
    QTimer::singleShot(0, this, [this] {
        m_recoveryQueued = false;
        // Checked again because another location may have been shown in the meantime.
        if (m_state.errorPage) goNamed(QStringLiteral("home"));
    });
}

}  // namespace quillon
