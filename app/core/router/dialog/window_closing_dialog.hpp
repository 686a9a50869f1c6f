#pragma once

#include "core/preferences/actions_at_closing.hpp"
#include "core/router/dialog/dialog_card.hpp"
#include "core/widget/dialog_answer.hpp"

class QCheckBox;
class QLabel;

namespace quillon {

// Hide or exit, asked when the window's close button is pressed. "Remember
// my choice" stores the chosen action under "action_at_close".
class WindowClosingDialog : public AnsweringCard<bool> {
    Q_OBJECT

public:
    static constexpr int kRememberGap = 16;
    static constexpr int kRememberFontSize = 16;

    WindowClosingDialog(const HolderWatch& builder, DialogContext context, std::shared_ptr<DialogAnswer<bool>> answer);

    bool remember() const { return m_remember; }

protected:
    void retranslate(const Translations& t) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setRemember(bool remember);
    void storeIfRemembered(ActionsAtClosing choice);
    void onClose();
    void onHide();

    bool m_remember = false;
    QWidget* m_row;
    QCheckBox* m_box;
    QLabel* m_label;
    DialogButton* m_close;
    DialogButton* m_hide;
};

}  // namespace quillon
