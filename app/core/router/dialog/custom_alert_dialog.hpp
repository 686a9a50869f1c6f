#pragma once

#include "core/router/dialog/dialog_card.hpp"
#include "core/widget/dialog_answer.hpp"

class QScrollArea;

namespace quillon {

// An alert: an optional title, a body that runs left to right in a box that
// scrolls, and OK.
class CustomAlertDialog : public AnsweringCard<bool> {
    Q_OBJECT

public:
    static constexpr int kBodyWidth = 468;

    CustomAlertDialog(const HolderWatch& builder, DialogContext context, std::shared_ptr<DialogAnswer<bool>> answer,
                      std::optional<QString> title, QString content);

protected:
    void retranslate(const Translations& t) override;

private:
    DialogButton* m_ok;
};

}  // namespace quillon
