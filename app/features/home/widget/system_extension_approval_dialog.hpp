#pragma once

#include "core/router/dialog/dialog_card.hpp"
#include "core/widget/holder_watch.hpp"
#include "core/widget/tween.hpp"

#include <QCoroTask>

#include <functional>
#include <optional>

class QLabel;

namespace quillon {

class ProgressSpinner;

// The card that asks the user to allow the packet-tunnel extension in the
// system settings, with one action, "Готово", that asks the host whether it
// is enabled now. A card of the dialog layer like every other, but one that
// neither a click outside nor Escape closes: it closes itself once the
// extension is enabled.
class SystemExtensionApprovalDialog : public DialogCard {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 420;
    // What the check found: enabled, not enabled, or none when the host
    // could not be asked.
    using Check = std::function<QCoro::Task<std::optional<bool>>()>;
    enum class Note { info, notYet, checkFailed };

    // Without a check of its own it asks the host through the core service.
    explicit SystemExtensionApprovalDialog(const HolderWatch& builder, Check check = {},
                                           AnimationClock clock = steadyAnimationClock(),
                                           QWidget* parent = nullptr);

    bool isChecking() const { return m_checking; }
    Note note() const { return m_note; }
    // The press of "Готово".
    void onDonePressed();
    void dismiss() override {}

protected:
    void retranslate(const Translations&) override {}
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void answered(std::optional<bool> enabled);
    void restyle();

    // Empty: the host is asked through the core service.
    Check m_check;
    bool m_checking = false;
    Note m_note = Note::info;
    QLabel* m_icon;
    QWidget* m_noteBox;
    QLabel* m_noteIcon;
    QLabel* m_noteText;
    DialogButton* m_done;
    ProgressSpinner* m_spinner;
};

}  // namespace quillon
