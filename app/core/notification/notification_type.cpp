/*
 * Maps a notification kind to its text and to the overlay's kind, using switches without a default
 * so that a compiler can warn about an enumerator left out.
 */
#include "core/notification/notification_type.hpp"

namespace quillon {

QString toString(NotificationType type) {
    switch (type) {
        case NotificationType::info: return QStringLiteral("NotificationType.info");
        case NotificationType::error: return QStringLiteral("NotificationType.error");
        case NotificationType::success: return QStringLiteral("NotificationType.success");
    }
    return {};
}

AlertType alertTypeOf(NotificationType type) {
    switch (type) {
        case NotificationType::info: return AlertType::info;
        case NotificationType::error: return AlertType::error;
        case NotificationType::success: return AlertType::success;
    }
    // Reached only by a value outside the enumerators, which then counts as information.
    return AlertType::info;
}

}  // namespace quillon
