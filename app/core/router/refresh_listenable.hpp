#pragma once

#include "core/state/container.hpp"

#include <QObject>

#include <memory>

namespace quillon {

// Tells the router to evaluate its location again: when a deep link arrives
// (stored first as the pending link) and when "intro_completed" changes.
// While signed in, a callback link goes on only once the sign-in would take
// it: any web page can open one, and a refused one moves nothing. Keeps the
// deep-link stream alive while it exists.
class RefreshListenable : public QObject {
    Q_OBJECT

public:
    RefreshListenable(Container& c, std::shared_ptr<QString> pendingDeepLink,
                      QObject* parent = nullptr);

Q_SIGNALS:
    void notified();

private:
    void received(const QString& link);
    void pend(const QString& link);

    Container& m_container;
    // Only the latest link's check counts, as a later link replaces the pending one.
    quint64 m_received = 0;
    std::shared_ptr<QString> m_pending;
    Container::Ref m_links;
    Container::Ref m_intro;
};

}  // namespace quillon
