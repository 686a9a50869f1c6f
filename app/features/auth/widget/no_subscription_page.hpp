#pragma once

#include "core/state/container.hpp"
#include "core/widget/holder_watch.hpp"

#include <QWidget>

class QLabel;

namespace quillon {

// The screen of a signed-in account without a subscription: leads to the
// billing page and checks again on request. The router leaves it once the
// subscription is found.
class NoSubscriptionPage : public QWidget {
    Q_OBJECT

public:
    explicit NoSubscriptionPage(Container& container, QWidget* parent = nullptr);

private:
    void refresh();
    void signOut();

    QLabel* m_account;
    QLabel* m_lastActive;
    HolderWatch m_watch;
};

}  // namespace quillon
