/*
 * Does calendar arithmetic on a 64-bit count of microseconds since the epoch and turns it into
 * text and back. Reading goes from text through tryParse to Fields, then through fromFields and
 * daysFromCivil to the count; writing takes the reverse path through fields, civilFromDays and
 * format. The stored count is the instant itself, so the zone flag affects how it is read as wall
 * time, and the local offset comes from Qt for a given instant.
 */
#include "core/model/date_time.hpp"

#include "core/model/failure.hpp"

#include <QDateTime>
#include <QRegularExpression>

#include <cstdlib>
#include <functional>

namespace quillon {

namespace {

constexpr qint64 kMicrosPerSecond = 1'000'000;
constexpr qint64 kMicrosPerDay = 86'400 * kMicrosPerSecond;

// C++ division truncates toward zero, which would put times before 1970 in the wrong day. This
// rounds down instead: floorDiv(-1, 12) is -1, and floorMod(-1, 12) is 11.
qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
qint64 floorMod(qint64 a, qint64 b) {
    return a - floorDiv(a, b) * b;
}

// Days since 1970-01-01 of a proleptic Gregorian date; the day may run past
// the end of its month.
qint64 daysFromCivil(qint64 year, qint64 month, qint64 day) {
    // Month 13 becomes January of the next year and month 0 December of the year before.
    year += floorDiv(month - 1, 12);
    const qint64 m = floorMod(month - 1, 12) + 1;
    // Years are counted from March, so a leap day is the last day of its year and the month
    // lengths before it follow one formula. January 1970 belongs to year 1969 here: era 4, yoe
    // 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 gives day 0.
    const qint64 y = year - (m <= 2 ? 1 : 0);
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + (day - 1);
}

void civilFromDays(qint64 days, qint64& year, int& month, int& day) {
    const qint64 z = days + 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. The last term matters on the final day of a
    // 400-year era: for doe 146096 the sum is 145999 and yoe 399, where without it 146000 / 365
    // would give 400.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

QString padded(qint64 value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString fourDigitYear(qint64 year) {
    if (std::llabs(year) >= 1000) return QString::number(year);
    // The sign is written apart so that it takes no place of the width: -5 gives "-0005".
    return (year < 0 ? QStringLiteral("-") : QString()) + padded(std::llabs(year), 4);
}

QString sixDigitYear(qint64 year) {
    return (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) + padded(std::llabs(year), 6);
}

}  // namespace

QString durationText(Duration duration) {
    qint64 micros = duration.count();
    const bool negative = micros < 0;
    // The most negative count has no positive counterpart; it never occurs
    // for the durations this system keeps.
    if (negative) micros = -micros;
    // Hours are not folded into days: 90,061 seconds give "25:01:01.000000".
    const qint64 hours = micros / (3600 * kMicrosPerSecond);
    const qint64 minutes = micros / (60 * kMicrosPerSecond) % 60;
    const qint64 seconds = micros / kMicrosPerSecond % 60;
    return QStringLiteral("%1%2:%3:%4.%5")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(hours)
        .arg(padded(minutes, 2), padded(seconds, 2), padded(micros % kMicrosPerSecond, 6));
}

int localOffsetSeconds(qint64 microsSinceEpoch) {
    // Rounding down keeps an instant just before the epoch on its own side: -1 microsecond becomes
    // -1 ms, not 0.
    const qint64 millis = floorDiv(microsSinceEpoch, 1000);
    return QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime).offsetFromUtc();
}

DateTime DateTime::fromMicrosecondsSinceEpoch(qint64 micros, bool isUtc) {
    return {micros, isUtc};
}

DateTime DateTime::fromSecondsSinceEpoch(qint64 seconds, bool isUtc) {
    return {seconds * kMicrosPerSecond, isUtc};
}

DateTime DateTime::now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return {std::chrono::duration_cast<std::chrono::microseconds>(since).count(), false};
}

DateTime DateTime::fromFields(const Fields& f, bool isUtc) {
    // Fields are summed without a range check, which is what makes them carry over: hour 25 lands
    // on 01:00 of the next day.
    const qint64 wall = daysFromCivil(f.year, f.month, f.day) * kMicrosPerDay +
                        ((qint64(f.hour) * 60 + f.minute) * 60 + f.second) * kMicrosPerSecond +
                        qint64(f.millisecond) * 1000 + f.microsecond;
    if (isUtc) return {wall, true};
    // The offset at the wall time read as UTC is a first guess; around a
    // change of offset the second look settles it.
    const qint64 guess = wall - qint64(localOffsetSeconds(wall)) * kMicrosPerSecond;
    // Take a zone going from +1 to +2 hours at 01:00 UTC. Wall time 01:30 first gets +2, so the
    // guess is 23:30 UTC of the day before; the offset there is +1, and the result is 00:30 UTC.
    // The skipped wall time 02:30 ends as 01:30 UTC, which reads back as 03:30.
    const qint64 settled = wall - qint64(localOffsetSeconds(guess)) * kMicrosPerSecond;
    return {settled, false};
}

std::optional<DateTime> DateTime::tryParse(const QString& text) {
    // Checks the shape of the text, not the ranges, so "2024-02-30" is read as 1 March. The year
    // takes up to six digits but gives back what month and day need: "20240501" splits into 2024,
    // 05 and 01. A zone is accepted only after a time.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
        R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const auto m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const auto number = [&m](int group) {
        return m.captured(group).isEmpty() ? 0 : m.captured(group).toInt();
    };
    Fields f{};
    f.year = m.captured(1).toLongLong();
    f.month = number(2);
    f.day = number(3);
    f.hour = number(4);
    f.minute = number(5);
    f.second = number(6);
    // Six digits of fraction at most; any further digits are cut off.
    const QString fraction = (m.captured(7) + QStringLiteral("000000")).left(6);
    // The zeros are added on the right to keep the place value: ".5" becomes 500000 microseconds,
    // thus 500 ms, and ".1234567" becomes 123 ms and 456 microseconds.
    const int fractionMicros = m.captured(7).isEmpty() ? 0 : fraction.toInt();
    f.millisecond = fractionMicros / 1000;
    f.microsecond = fractionMicros % 1000;
    if (m.captured(8).isEmpty()) return fromFields(f, false);
    DateTime utc = fromFields(f, true);
    if (!m.captured(9).isEmpty()) {
        const qint64 offsetMinutes = qint64(number(10)) * 60 + number(11);
        const qint64 sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
        // A zone ahead of UTC reaches a wall time earlier, so its offset is subtracted:
        // 10:00+02:00 is 08:00 UTC.
        utc.m_micros -= sign * offsetMinutes * 60 * kMicrosPerSecond;
    }
    return utc;
}

DateTime DateTime::parse(const QString& text) {
    if (auto parsed = tryParse(text)) return *parsed;
    throw FailureException(PlainError{QStringLiteral("Invalid date format %1").arg(text)});
}

int DateTime::timeZoneOffsetSeconds() const {
    return m_utc ? 0 : localOffsetSeconds(m_micros);
}

DateTime::Fields DateTime::fields() const {
    // Shifts the instant by its offset so that the rest can split it as if it were UTC. Rounding
    // the day down keeps inDay from going negative: -1 microsecond in UTC is 23:59:59.999999 of
    // day -1.
    const qint64 wall = m_micros + qint64(timeZoneOffsetSeconds()) * kMicrosPerSecond;
    const qint64 days = floorDiv(wall, kMicrosPerDay);
    const qint64 inDay = wall - days * kMicrosPerDay;
    Fields f{};
    civilFromDays(days, f.year, f.month, f.day);
    f.hour = static_cast<int>(inDay / (3600 * kMicrosPerSecond));
    f.minute = static_cast<int>(inDay / (60 * kMicrosPerSecond) % 60);
    f.second = static_cast<int>(inDay / kMicrosPerSecond % 60);
    f.millisecond = static_cast<int>(inDay / 1000 % 1000);
    f.microsecond = static_cast<int>(inDay % 1000);
    return f;
}

QString DateTime::format(QChar separator) const {
    const Fields f = fields();
    // The separator also picks the year form: year 12000 is "+012000" with a "T" and "12000" with
    // a space.
    const bool iso = separator == QLatin1Char('T');
    QString out =
        (iso && (f.year < -9999 || f.year > 9999)) ? sixDigitYear(f.year) : fourDigitYear(f.year);
    out += QStringLiteral("-%1-%2%3%4:%5:%6.%7")
               .arg(padded(f.month, 2), padded(f.day, 2))
               .arg(separator)
               .arg(padded(f.hour, 2), padded(f.minute, 2), padded(f.second, 2),
                    padded(f.millisecond, 3));
    if (f.microsecond != 0) out += padded(f.microsecond, 3);
    if (m_utc) out += QLatin1Char('Z');
    return out;
}

QString DateTime::toIso8601String() const {
    return format(QLatin1Char('T'));
}

QString DateTime::toString() const {
    return format(QLatin1Char(' '));
}

std::size_t DateTime::hash() const {
    // The zone flag is mixed in because == compares it as well as the instant.
    return std::hash<qint64>{}(m_micros) ^ (m_utc ? 0x9e3779b97f4a7c15ULL : 0);
}

}  // namespace quillon
