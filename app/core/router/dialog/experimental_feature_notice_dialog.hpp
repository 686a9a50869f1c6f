#pragma once

#include "core/router/dialog/question_card.hpp"
#include "core/widget/dialog_answer.hpp"

class QCheckBox;
class QLabel;
class QPushButton;

namespace quillon {

// The notice before connecting with experimental options: Connect answers
// true; cancel, and the Settings row (which then opens the settings), false.
// "Don't show again" writes its setting at once.
class ExperimentalFeatureNoticeDialog : public QuestionCard {
    Q_OBJECT

public:
    static constexpr int kBodyWidth = 468;

    ExperimentalFeatureNoticeDialog(const HolderWatch& builder, DialogContext context, std::shared_ptr<DialogAnswer<bool>> answer);

    // The platform's own cancel label, in capitals.
    static QString cancelLabel();

protected:
    void retranslate(const Translations& t) override;

private:
    void showStored();

    QLabel* m_message;
    QCheckBox* m_disable;
    QPushButton* m_settings;
    DialogButton* m_cancel;
    DialogButton* m_connect;
};

}  // namespace quillon
