#pragma once

#include "core/widget/holder_watch.hpp"

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace quillon {

// The screen of a signed-in account without a subscription: leads to the
// billing page and checks again on request. The router leaves it once the
// subscription is found.
class NoSubscriptionPage : public QWidget {
    Q_OBJECT

public:
    explicit NoSubscriptionPage(const HolderWatch& holders, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void placeBar();
    void refresh();
    void signOut();

    QHBoxLayout* m_bar;
    QLabel* m_account;
    QLabel* m_lastActive;
    HolderWatch m_watch;
};

}  // namespace quillon
