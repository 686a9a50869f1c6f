#pragma once

#include "core/state/container.hpp"
#include "core/widget/holder_watch.hpp"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace quillon {

// The sign-in screen: opens the sign-in page in the browser. The router
// leaves it once the user is signed in.
class LoginPage : public QWidget {
    Q_OBJECT

public:
    explicit LoginPage(Container& container, QWidget* parent = nullptr);

private:
    void signIn();
    void redraw();

    QPushButton* m_button;
    QLabel* m_error;
    QWidget* m_errorBox;
    bool m_opening = false;
    std::optional<QString> m_localError;
    std::optional<QString> m_authMessage;
    HolderWatch m_watch;
};

}  // namespace quillon
