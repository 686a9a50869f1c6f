#pragma once

#include "core/model/date_time.hpp"

#include <QString>

namespace quillon {

// The local calendar date of an instant as the account texts show it:
// two-digit day and month and four-digit year, "dd.MM.yyyy".
QString localDateText(const DateTime& time);

}  // namespace quillon
