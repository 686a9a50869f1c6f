#include "core/router/dialog/confirmation_dialog.hpp"

#include "gen/translations.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace quillon {

ConfirmationDialog::ConfirmationDialog(DialogContext context, std::shared_ptr<DialogAnswer<bool>> answer,
                                       QString title, QString message)
    : AnsweringCard(std::move(context), std::move(answer)) {
    setObjectName(QStringLiteral("confirmationDialog"));
    titleLabel()->setText(title);
    auto* text = new QLabel(message, this);
    text->setObjectName(QStringLiteral("confirmationMessage"));
    text->setWordWrap(true);
    text->setMinimumWidth(kMinWidth - 2 * kPadding);
    contentLayout()->addWidget(text);
    m_cancel = addAction(QStringLiteral("confirmationCancel"));
    m_ok = addAction(QStringLiteral("confirmationOk"));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        finish(false);
    });
    connect(m_ok, &QPushButton::clicked, this, [this] {
        finish(true);
    });
    followTexts();
}

void ConfirmationDialog::retranslate(const Translations& t) {
    m_cancel->setText(t.common().cancel());
    m_ok->setText(t.common().ok());
}

}  // namespace quillon
