/*
 * Shifts the instant to local time before taking the date, so near midnight the day can differ
 * from the UTC one.
 */
#include "core/model/local_date.hpp"

#include <QDate>

namespace quillon {

QString localDateText(const DateTime& time) {
    const auto f = time.toLocal().fields();
    return QDate(static_cast<int>(f.year), f.month, f.day).toString(QStringLiteral("dd.MM.yyyy"));
}

}  // namespace quillon
