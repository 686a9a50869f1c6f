#include "core/notification/in_app_notification_controller.hpp"

#include "core/model/failure.hpp"

namespace quillon {

CustomToast InAppNotificationController::showErrorToast(const QString& text) {
    if (!m_overlay)
        throw FailureException(
            PlainError{QStringLiteral("no toast overlay: the root view is not mounted")});
    m_overlay->dismissAll();
    CustomToast toast{text, AlertType::error, {}, std::chrono::seconds(5)};
    m_overlay->show(toast);
    return toast;
}

}  // namespace quillon
