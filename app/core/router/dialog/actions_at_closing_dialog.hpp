#pragma once

#include "core/preferences/actions_at_closing.hpp"
#include "core/router/dialog/dialog_card.hpp"
#include "core/widget/dialog_answer.hpp"

#include <QButtonGroup>

namespace quillon {

// The close action's picker: three radio rows, no buttons; choosing a row
// answers its action.
class ActionsAtClosingDialog : public AnsweringCard<ActionsAtClosing> {
    Q_OBJECT

public:
    ActionsAtClosingDialog(const HolderWatch& builder, DialogContext context, std::shared_ptr<DialogAnswer<ActionsAtClosing>> answer,
                           ActionsAtClosing current);

protected:
    void retranslate(const Translations& t) override;

private:
    QButtonGroup* m_rows;
};

}  // namespace quillon
