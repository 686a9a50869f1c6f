#include "core/router/dialog/confirmation_dialog.hpp"

#include "core/widget/label.hpp"
#include "gen/translations.hpp"

#include <QVBoxLayout>

#include <tuple>

namespace quillon {

namespace {

// A wrapped text that asks for its widest width; the room decides the rest.
class WideText : public Label {
public:
    WideText(const QString& text, int width, QWidget* parent) : Label(text, parent), m_width(width) {
        setWordWrap(true);
        setMaximumWidth(width);
    }
    QSize sizeHint() const override { return {m_width, heightForWidth(m_width)}; }

private:
    int m_width;
};

}  // namespace

ConfirmationDialog::ConfirmationDialog(const HolderWatch& builder, DialogContext context, std::shared_ptr<DialogAnswer<bool>> answer,
                                       QString title, QString message)
    : QuestionCard(builder, std::move(context), std::move(answer)) {
    setObjectName(QStringLiteral("confirmationDialog"));
    titleLabel()->setText(title);
    auto* text = new WideText(message, kMessageMaxWidth, this);
    text->setObjectName(QStringLiteral("confirmationMessage"));
    text->setMinimumWidth(kMessageMinWidth);
    setMaximumWidth(kMessageMaxWidth + 2 * kPadding);
    contentLayout()->addWidget(text);
    std::tie(m_cancel, m_ok) = addNoYes(QStringLiteral("confirmationCancel"), QStringLiteral("confirmationOk"));
    // Yes signs out and takes the subscription key off the device: Enter
    // stays on the answer that loses nothing until the user moves to yes.
    setDefaultButton(m_cancel);
    followTexts();
}

void ConfirmationDialog::retranslate(const Translations& t) {
    m_cancel->setText(t.common().cancel());
    m_ok->setText(t.common().ok());
}

}  // namespace quillon
