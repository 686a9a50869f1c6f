#pragma once

#include "core/model/failure.hpp"
#include "core/router/dialog/dialog_card.hpp"
#include "core/widget/dialog_answer.hpp"

class QScrollArea;

namespace quillon {

// An alert: an optional title, a body that runs left to right in a box that
// scrolls, and OK.
class CustomAlertDialog : public DialogCard {
    Q_OBJECT

public:
    static constexpr int kBodyWidth = 468;

    CustomAlertDialog(DialogContext context, std::shared_ptr<DialogAnswer<bool>> answer,
                      std::optional<QString> title, QString content);

    // With a message the type is the title and the message the body; without
    // one there is no title and the type is the body.
    static std::pair<std::optional<QString>, QString> fromErr(const FailurePresentation& presentation);

protected:
    void retranslate(const Translations& t) override;

private:
    DialogButton* m_ok;
    DialogAnswerSlot<bool> m_answer;
};

}  // namespace quillon
