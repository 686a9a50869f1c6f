#include "core/notification/in_app_notification_controller.hpp"

namespace quillon {

std::optional<CustomToast> InAppNotificationController::showErrorToast(const QString& text) {
    return show(text, NotificationType::error, kErrorDuration);
}

std::optional<CustomToast> InAppNotificationController::showSuccessToast(const QString& text) {
    return show(text, NotificationType::success, kSuccessDuration);
}

std::optional<CustomToast> InAppNotificationController::show(const QString& message, NotificationType type,
                                                             std::chrono::milliseconds duration) {
    const auto overlay = m_overlay.lock();
    if (!overlay) return std::nullopt;
    overlay->dismissAll();
    CustomToast toast{message, alertTypeOf(type), {}, duration};
    overlay->showToast(toast);
    return toast;
}

}  // namespace quillon
