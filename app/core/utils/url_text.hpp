#pragma once

#include <QString>

namespace quillon {

// An address as it may appear in logs and text forms: without its query and
// user info, which may carry a subscription token or a password.
QString urlForLog(const QString& url);

}  // namespace quillon
