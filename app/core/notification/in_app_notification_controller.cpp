/*
 * Turns a message into a toast of fixed kind and duration, clears the overlay and then shows it;
 * without an overlay no toast is built and the result is empty.
 */
#include "core/notification/in_app_notification_controller.hpp"

namespace quillon {

std::optional<CustomToast> InAppNotificationController::showErrorToast(const QString& text) {
    return show(text, AlertType::error, kErrorDuration);
}

std::optional<CustomToast> InAppNotificationController::showSuccessToast(const QString& text) {
    return show(text, AlertType::success, kSuccessDuration);
}

std::optional<CustomToast> InAppNotificationController::show(const QString& message, AlertType type,
                                                             std::chrono::milliseconds duration) {
    const auto overlay = m_overlay;
    if (!overlay) return std::nullopt;
    // Clearing first keeps to one toast at a time without relying on showToast to do it.
    overlay->dismissAll();
    CustomToast toast{message, type, {}, duration};
    overlay->showToast(toast);
    return toast;
}

}  // namespace quillon
