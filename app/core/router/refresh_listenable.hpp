#pragma once

#include "core/state/container.hpp"

#include <QObject>

#include <memory>

namespace quillon {

// Tells the router to evaluate its location again: when a deep link arrives
// (stored first as the pending link) and when "intro_completed" changes.
// Keeps the deep-link stream alive while it exists.
class RefreshListenable : public QObject {
    Q_OBJECT

public:
    RefreshListenable(Container& c, std::shared_ptr<QString> pendingDeepLink,
                      QObject* parent = nullptr);

Q_SIGNALS:
    void notified();

private:
    std::shared_ptr<QString> m_pending;
    Container::Ref m_links;
    Container::Ref m_intro;
};

}  // namespace quillon
