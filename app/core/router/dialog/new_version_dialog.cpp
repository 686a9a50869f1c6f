/*
 * Shows the installed and the offered version with the actions ignore, later and update now. The
 * request is kept as a member, because its texts are rebuilt on retranslation and its release is
 * needed when a button is pressed. Later closes at once and ignore closes after its write, while
 * update now leaves the card open whether the link is opened or refused.
 */
#include "core/router/dialog/new_version_dialog.hpp"

#include "core/logger/logger.hpp"
#include "core/notification/in_app_notification_controller.hpp"
#include "core/widget/texts_watch.hpp"
#include "core/widget/widget_task.hpp"
#include "features/app_update/notifier/app_update_notifier.hpp"
#include "core/widget/label.hpp"
#include "gen/translations.hpp"
#include "core/utils/uri_utils.hpp"

#include <QUrl>
#include <QVBoxLayout>

namespace quillon {

namespace {

// "<small body>caption</small> <medium label>value</medium>" as rich text.
QString versionLine(const QString& caption, const QString& value) {
    // Both parts are escaped because the labels render rich text: a version of "<b>" shows as
    // those three characters and does not turn on bold. The two-argument arg() replaces both
    // places in one pass, so a "%2" inside the caption is left as text.
    return QStringLiteral("<span style=\"font-size:small\">%1</span><span style=\"font-weight:600\">%2</span>")
        .arg(caption.toHtmlEscaped(), value.toHtmlEscaped());
}

}  // namespace

NewVersionDialog::NewVersionDialog(const HolderWatch& builder, DialogContext context, std::shared_ptr<DialogAnswer<bool>> answer,
                                   NewVersionRequest request)
    : AnsweringCard(builder, std::move(context), std::move(answer)), m_request(std::move(request)) {
    setObjectName(QStringLiteral("newVersionDialog"));
    m_message = new Label(this);
    m_message->setObjectName(QStringLiteral("newVersionMessage"));
    m_message->setWordWrap(true);
    contentLayout()->addWidget(m_message);
    contentLayout()->addSpacing(8);
    m_current = new Label(this);
    m_current->setObjectName(QStringLiteral("newVersionCurrent"));
    m_current->setTextFormat(Qt::RichText);
    m_new = new Label(this);
    m_new->setObjectName(QStringLiteral("newVersionNew"));
    m_new->setTextFormat(Qt::RichText);
    contentLayout()->addWidget(m_current);
    contentLayout()->addWidget(m_new);

    // The button exists only when the request allows ignoring, which is why retranslate() checks
    // m_ignore and not the other two.
    if (m_request.canIgnore) {
        m_ignore = addAction(QStringLiteral("newVersionIgnore"));
        connect(m_ignore, &QPushButton::clicked, this, &NewVersionDialog::onIgnore);
    }
    m_later = addAction(QStringLiteral("newVersionLater"));
    m_updateNow = addAction(QStringLiteral("newVersionUpdateNow"), DialogButton::Kind::filled);
    connect(m_later, &QPushButton::clicked, this, [this] {
        finish(false);
    });
    connect(m_updateNow, &QPushButton::clicked, this, &NewVersionDialog::onUpdateNow);
    // Comes last, since retranslate() needs the labels and buttons made above.
    followTexts();
}

// Requires all four: a valid address, https, a host, and no user part. Plain http or a file
// address fails on the scheme; "name@" before the host fails the last test, as such a prefix can
// make a link look as if it led elsewhere.
bool NewVersionDialog::isSafeReleaseUrl(const QUrl& url) {
    return url.isValid() && url.scheme() == u"https" && !url.host().isEmpty() && url.userInfo().isEmpty();
}

void NewVersionDialog::onIgnore() {
    // The flag keeps a second click from starting another write while the first is still running.
    if (m_ignoring || closing()) return;
    m_ignoring = true;
    // Closes this dialog once the release is stored, whatever is on top by
    // then; nothing happens when it is already gone.
    holders().act<AppUpdateNotifier>([this](AppUpdateNotifier& updates) {
        runFor(this, updates.ignoreRelease(m_request.release), [this] { finish(false); });
    });
}

void NewVersionDialog::onUpdateNow() {
    // Strict parsing makes a malformed address invalid, where the default mode would try to repair
    // it; the check below then refuses it.
    const QUrl url(m_request.release.url, QUrl::StrictMode);
    if (isSafeReleaseUrl(url)) {
        openLink(url);
        return;
    }
    // The feed is outside input: anything but a web page is refused.
    Logger::named(QStringLiteral("NewVersionDialog"))
        .warning(QStringLiteral("refused to open release address [%1]").arg(UriUtils::redacted(url)));
    // A toast is said once, in the language of the moment.
    const auto t = currentTexts(holders());
    // Without loaded texts there is no toast, but the warning is already logged.
    if (!t) return;
    holders().act<InAppNotificationController>([&](InAppNotificationController& toasts) {
        toasts.showErrorToast(t->pages().profiles().msg().invalidUrl());
    });
}

void NewVersionDialog::retranslate(const Translations& t) {
    titleLabel()->setText(t.dialogs().newVersion().title());
    m_message->setText(t.dialogs().newVersion().msg());
    // The version lines are composed anew from the stored request, as the caption changes with the
    // language and the value does not.
    m_current->setText(versionLine(t.dialogs().newVersion().currentVersion(), m_request.currentVersion));
    m_new->setText(versionLine(t.dialogs().newVersion().newVersion(), m_request.release.version));
    if (m_ignore) m_ignore->setText(t.common().ignore());
    m_later->setText(t.common().later());
    m_updateNow->setText(t.dialogs().newVersion().updateNow());
}

}  // namespace quillon
