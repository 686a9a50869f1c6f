#pragma once

#include "core/state/container.hpp"
#include "features/common/widget/tween.hpp"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace quillon {

// The card that asks the user to allow the packet-tunnel extension in the
// system settings, with one action, "Готово", that asks the host whether it
// is enabled now. It deletes itself once it is.
class SystemExtensionApprovalDialog : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 420;
    // What the check found: enabled, not enabled, or none when the host
    // could not be asked.
    using Check = std::function<QCoro::Task<std::optional<bool>>()>;
    enum class Note { info, notYet, checkFailed };

    // Without a check of its own it asks the host through the core service.
    explicit SystemExtensionApprovalDialog(Container& container, Check check = {},
                                           AnimationClock clock = steadyAnimationClock(),
                                           QWidget* parent = nullptr);

    bool isChecking() const { return m_checking; }
    Note note() const { return m_note; }
    // The press of "Готово".
    void onDonePressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void answered(std::optional<bool> enabled);
    void restyle();

    Check m_check;
    bool m_checking = false;
    Note m_note = Note::info;
    QLabel* m_icon;
    QWidget* m_noteBox;
    QLabel* m_noteIcon;
    QLabel* m_noteText;
    QPushButton* m_done;
    QWidget* m_spinner;
};

}  // namespace quillon
