#pragma once

#include "core/router/dialog/dialog_card.hpp"
#include "core/widget/dialog_answer.hpp"

#include <QUrl>

class QLabel;

namespace quillon {

// The hint that no profile is active: "Show me how" opens the help page and
// stays; OK closes.
class NoActiveProfileDialog : public AnsweringCard<bool> {
    Q_OBJECT

public:
    NoActiveProfileDialog(const HolderWatch& builder, DialogContext context, std::shared_ptr<DialogAnswer<bool>> answer);

protected:
    void retranslate(const Translations& t) override;

private:
    QLabel* m_message;
    DialogButton* m_help;
    DialogButton* m_ok;
    QUrl m_helpPage;
};

}  // namespace quillon
