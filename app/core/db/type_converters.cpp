/*
 * Converts date-times to and from their stored text. Writing keeps a local time's offset in whole
 * minutes; reading uses the text's ending to choose between local time and UTC.
 */
#include "core/db/type_converters.hpp"

#include "core/db/sqlite_failure.hpp"

#include <QRegularExpression>

#include <cstdlib>

namespace quillon {

QString DateTimeTypeConverter::toSql(const DateTime& value) {
    if (value.isUtc()) return value.toIso8601String();
    const int offset = value.timeZoneOffsetSeconds();
    if (offset % 60 != 0)
        throwInvalidData(QStringLiteral("Cannot be mapped to SQL: Invalid UTC offset %1")
                             .arg(durationText(std::chrono::seconds(offset))));
    // The sign is written separately, so the division works on the magnitude: -5400 seconds gives
    // 90 minutes and the ending " -01:30".
    const int minutes = std::abs(offset) / 60;
    return QStringLiteral("%1 %2%3:%4")
        .arg(value.toIso8601String(), offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

DateTime DateTimeTypeConverter::fromSql(const QString& text) {
    static const QRegularExpression endsInOffset(QStringLiteral(R"( ?[+-]\d\d(?::?\d\d)?$)"));
    std::optional<DateTime> parsed;
    if (endsInOffset.match(text).hasMatch()) {
        if ((parsed = DateTime::tryParse(text))) return parsed->toLocal();
    } else {
        const bool zulu = text.endsWith(QLatin1Char('Z'));
        // A text with no zone gets a "Z" before parsing, so the machine's own time zone does not
        // shift it.
        if ((parsed = DateTime::tryParse(zulu ? text : text + QLatin1Char('Z')))) return *parsed;
    }
    throwInvalidData(QStringLiteral("Invalid date format %1").arg(text));
}

}  // namespace quillon
