#pragma once

#include "core/router/dialog/question_card.hpp"
#include "core/widget/dialog_answer.hpp"

namespace quillon {

// The sign-out question: Cancel answers false, OK true.
class ConfirmationDialog : public QuestionCard {
    Q_OBJECT

public:
    // The message is laid out between these widths; the card grows with it.
    static constexpr int kMessageMinWidth = 280;
    static constexpr int kMessageMaxWidth = 560;

    ConfirmationDialog(const HolderWatch& builder, DialogContext context, std::shared_ptr<DialogAnswer<bool>> answer,
                       QString title, QString message);

protected:
    void retranslate(const Translations& t) override;

private:
    DialogButton* m_cancel;
    DialogButton* m_ok;
};

}  // namespace quillon
