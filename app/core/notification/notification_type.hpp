#pragma once

#include "core/model/custom_toast.hpp"

#include <QString>

namespace quillon {

// The kind of a toast the controller shows; each is the overlay's kind of
// the same name.
enum class NotificationType { info, error, success };

// "NotificationType." and the name.
QString toString(NotificationType type);
AlertType alertTypeOf(NotificationType type);

}  // namespace quillon
