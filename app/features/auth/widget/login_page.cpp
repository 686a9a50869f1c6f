/*
 * Builds the sign-in screen and keeps it in step with the sign-in attempt. A click goes to
 * LoginPageNotifier. The states of that notifier and of AuthNotifier are combined into one
 * LoginView, from which redraw() sets the button and the error box. The screen keeps no record of
 * the attempt itself. The error box paints its own frame and tints its icon and text again when
 * the palette changes.
 */
#include "features/auth/widget/login_page.hpp"

#include "core/widget/label.hpp"
#include "core/widget/theme_colors.hpp"
#include "core/widget/tinted_icon.hpp"
#include "core/widget/window_scene.hpp"
#include "features/auth/data/service_endpoints_notifier.hpp"
#include "features/auth/model/login_view.hpp"
#include "features/auth/notifier/auth_notifier.hpp"
#include "features/auth/notifier/login_page_notifier.hpp"
#include "features/auth/widget/account_button.hpp"
#include "features/auth/widget/account_page_layout.hpp"
#include "features/auth/widget/login_page_texts.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace quillon {

namespace texts = login_page_texts;
namespace tc = theme_colors;

LoginPage::LoginPage(const HolderWatch& holders, QWidget* parent)
    : QWidget(parent), m_watch(this, holders) {
    setObjectName(QStringLiteral("loginPage"));
    auto* col = account_page_layout::column(this);
    col->addWidget(new WindowScene(WindowState::connecting, steadyAnimationClock(), this), 0, Qt::AlignHCenter);
    col->addSpacing(8);
    col->addWidget(account_page_layout::title(texts::title, this));
    col->addWidget(account_page_layout::body(texts::lead, this));

    // Gets no text here: redraw() sets it together with the enabled and busy state.
    m_button = new AccountButton(QStringLiteral("loginButton"), AccountButton::Kind::filled, this);
    m_button->setIconName(QStringLiteral("open_in_new"));
    col->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        m_watch.act<LoginPageNotifier>([](LoginPageNotifier& login) { login.openSignInPage(); });
    });

    // The site's name is read once and joined into the text; the label is not set again
    // afterwards.
    auto* hint = account_page_layout::body(
        texts::hintBefore + m_watch.read<ServiceEndpointsNotifier>([](auto& endpoints) { return endpoints.state().webSiteName(); }) + texts::hintAfter, this);
    hint->setObjectName(QStringLiteral("loginHint"));
    col->addWidget(hint);

    m_errorBox = new LoginErrorBox(this);
    col->addWidget(m_errorBox);

    // Shown in every state, not just after a failure, as redraw() leaves it alone.
    auto* retry = account_page_layout::body(texts::retry, this);
    col->addWidget(retry);

    // Registered last because the callback uses the button and the error box, which must exist by
    // then.
    m_watch.watchAll<LoginPageNotifier, AuthNotifier>(
        [this](LoginPageNotifier& login, AuthNotifier& auth) { redraw(LoginView::of(login.state(), auth.state())); });
}

// Sets every changing part from the view on each call, so nothing of an earlier state remains.
// Without an error the box is hidden and its text emptied.
void LoginPage::redraw(const LoginView& view) {
    // Disabled while busy, so a second click cannot start another attempt.
    m_button->setEnabled(!view.busy);
    m_button->setBusy(view.busy);
    m_button->setText(view.buttonText);
    m_errorBox->setVisible(view.error.has_value());
    m_errorBox->setText(view.error.value_or(QString()));
}

LoginErrorBox::LoginErrorBox(QWidget* parent)
    : QWidget(parent), m_icon(new QLabel(this)), m_text(new Label(this)) {
    setObjectName(QStringLiteral("loginErrorBox"));
    m_text->setObjectName(QStringLiteral("loginError"));
    m_text->setWordWrap(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    retint();
}

void LoginErrorBox::setText(const QString& text) { m_text->setText(text); }

QString LoginErrorBox::text() const { return m_text->text(); }

// The tinted pixmap and the label's palette hold fixed colours, so both must be made anew for a
// new theme. The frame needs no such step, since paintEvent() reads the scheme each time.
void LoginErrorBox::retint() {
    const QColor error = tc::scheme().error;
    m_icon->setPixmap(tintedIcon(QStringLiteral("error"), error, 18, devicePixelRatioF()));
    // Starts from the label's own palette, so that the other roles are kept and just the text
    // colour changes.
    QPalette ink = m_text->palette();
    ink.setColor(QPalette::WindowText, error);
    m_text->setPalette(ink);
}

void LoginErrorBox::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Setting the label's palette in retint() notifies the label, not this box, so this does not
    // call itself again.
    if (event->type() == QEvent::PaletteChange) retint();
}

void LoginErrorBox::paintEvent(QPaintEvent*) {
    const QColor error = tc::scheme().error;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(error, 1));
    p.setBrush(tc::withAlpha(error, 0.08));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

}  // namespace quillon
