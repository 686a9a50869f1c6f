#pragma once

#include "core/widget/holder_watch.hpp"

#include <QWidget>

class QLabel;

namespace quillon {

class AccountButton;
class LoginErrorBox;
struct LoginView;

// The sign-in screen: opens the sign-in page in the browser. The router
// leaves it once the user is signed in. The attempt itself runs in
// `LoginPageNotifier`; the screen shows its state.
class LoginPage : public QWidget {
    Q_OBJECT

public:
    explicit LoginPage(const HolderWatch& holders, QWidget* parent = nullptr);

private:
    void redraw(const LoginView& view);

    AccountButton* m_button;
    LoginErrorBox* m_errorBox;
    HolderWatch m_watch;
};

// The box under the sign-in button that says what went wrong: an error icon
// and the text in a rounded frame, both in the theme's error colour.
class LoginErrorBox : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRadius = 8;

    explicit LoginErrorBox(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retint();

    QLabel* m_icon;
    QLabel* m_text;
};

}  // namespace quillon
