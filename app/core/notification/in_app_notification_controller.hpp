#pragma once

#include "core/model/custom_toast.hpp"
#include "core/notification/notification_type.hpp"
#include "core/notification/toast_overlay.hpp"
#include "core/state/holder.hpp"

#include <memory>
#include <optional>

namespace quillon {

// Shows toasts over the window, one at a time. Needs the root view's toast
// layer: a toast asked for before it is in place (during start-up) is
// dropped quietly, and the caller goes on as if it had been shown.
class InAppNotificationController : public Holder {
public:
    explicit InAppNotificationController(Container& c) : Holder(c) {}

    // Given by the toast layer when it is made; held weakly, so it is gone
    // with the layer that owns it.
    void setOverlay(const std::shared_ptr<ToastOverlay>& overlay) { m_overlay = overlay; }

    // Replace every toast showing with one error toast for 5 s, or a
    // success toast for 3 s. Give the toast shown, or none when there is no
    // toast layer.
    std::optional<CustomToast> showErrorToast(const QString& text);
    std::optional<CustomToast> showSuccessToast(const QString& text);

    static constexpr std::chrono::seconds kErrorDuration{5};
    static constexpr std::chrono::seconds kSuccessDuration{3};

private:
    std::optional<CustomToast> show(const QString& message, NotificationType type = NotificationType::info,
                                    std::chrono::milliseconds duration = std::chrono::seconds(3));

    std::weak_ptr<ToastOverlay> m_overlay;
};

}  // namespace quillon
