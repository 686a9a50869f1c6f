#pragma once

#include "core/router/dialog/dialog_card.hpp"
#include "core/widget/dialog_answer.hpp"
#include "core/router/dialog/dialog_presenter.hpp"

class QButtonGroup;

namespace quillon {

// One value out of a list: a radio row per choice, the current one selected.
// Choosing another row answers its index; Reset starts the reset action and
// closes without an answer, as Cancel does.
class SettingPickerDialog : public AnsweringCard<int> {
    Q_OBJECT

public:
    SettingPickerDialog(const HolderWatch& builder, DialogContext context, std::shared_ptr<DialogAnswer<int>> answer,
                        SettingPickerRequest request);

protected:
    void retranslate(const Translations& t) override;

private:
    std::function<QCoro::Task<>()> m_reset;
    QButtonGroup* m_rows;
    DialogButton* m_resetButton;
    DialogButton* m_cancel;
};

}  // namespace quillon
