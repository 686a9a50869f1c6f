/*
 * Shows a message with a help button and an OK button. Texts come in through retranslate, which
 * also refreshes the help address, so the link follows the language. OK answers true, while help
 * gives no answer.
 */
#include "core/router/dialog/no_active_profile_dialog.hpp"

#include "core/widget/label.hpp"
#include "gen/translations.hpp"

#include <QUrl>
#include <QVBoxLayout>

namespace quillon {

NoActiveProfileDialog::NoActiveProfileDialog(const HolderWatch& builder, DialogContext context, std::shared_ptr<DialogAnswer<bool>> answer)
    : AnsweringCard(builder, std::move(context), std::move(answer)) {
    setObjectName(QStringLiteral("noActiveProfileDialog"));
    m_message = new Label(this);
    m_message->setObjectName(QStringLiteral("noActiveProfileMessage"));
    m_message->setWordWrap(true);
    m_message->setMinimumWidth(kMinWidth);
    contentLayout()->addWidget(m_message);
    m_help = addAction(QStringLiteral("noActiveProfileHelp"));
    m_ok = addAction(QStringLiteral("noActiveProfileOk"));
    connect(m_help, &QPushButton::clicked, this, [this] {
        // The address is read at click time, so the page matches the latest texts; an empty one
        // opens nothing.
        if (!m_helpPage.isEmpty()) openLink(m_helpPage);
    });
    connect(m_ok, &QPushButton::clicked, this, [this] {
        finish(true);
    });
    // Comes last because retranslate writes to the label and both buttons, which must exist by
    // then.
    followTexts();
}

void NoActiveProfileDialog::retranslate(const Translations& t) {
    titleLabel()->setText(t.dialogs().noActiveProfile().title());
    m_message->setText(t.dialogs().noActiveProfile().msg());
    m_help->setText(t.dialogs().noActiveProfile().helpBtn().label());
    m_helpPage = QUrl(t.dialogs().noActiveProfile().helpBtn().url());
    m_ok->setText(t.common().ok());
}

}  // namespace quillon
