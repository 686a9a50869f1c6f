#pragma once

#include <QString>

#include <QtGlobal>

#include <chrono>
#include <compare>
#include <cstddef>
#include <optional>

namespace quillon {

// A span of time with microsecond precision.
using Duration = std::chrono::microseconds;

// "H:MM:SS.ffffff", with a leading "-" when negative (e.g. "1:00:00.000000").
QString durationText(Duration duration);

// An instant with microsecond precision, read either in UTC or in the local
// time zone. Counts microseconds since the epoch in 64 bits, so it holds any
// date of the next 290,000 years (the default subscription expiry lies in
// the year 4892).
class DateTime {
public:
    struct Fields {
        qint64 year;
        int month, day, hour, minute, second, millisecond, microsecond;
    };

    DateTime() = default;  // the epoch, in UTC
    static DateTime fromMicrosecondsSinceEpoch(qint64 micros, bool isUtc = false);
    static DateTime fromSecondsSinceEpoch(qint64 seconds, bool isUtc = false);
    // Local current time.
    static DateTime now();
    // The given wall-clock fields in the local time zone (or in UTC); fields
    // out of their range carry over (month 13 is January of the next year).
    static DateTime fromFields(const Fields& fields, bool isUtc);

    // Reads "2024-05-01T10:00:00.000", "2024-05-01 10:00:00Z",
    // "20240501T100000+0200" and the like: date, optional time with up to six
    // fraction digits (more are cut off), optional "Z" or offset. With a "Z"
    // or an offset the result is in UTC, else it is that local time.
    static std::optional<DateTime> tryParse(const QString& text);
    // The same; throws FailureException on a text it cannot read.
    static DateTime parse(const QString& text);

    qint64 microsecondsSinceEpoch() const { return m_micros; }
    bool isUtc() const { return m_utc; }
    DateTime toLocal() const { return {m_micros, false}; }
    DateTime toUtc() const { return {m_micros, true}; }
    DateTime add(Duration d) const { return {m_micros + d.count(), m_utc}; }
    Duration difference(const DateTime& other) const { return Duration(m_micros - other.m_micros); }

    // Offset of the local time zone from UTC at this instant; 0 in UTC.
    int timeZoneOffsetSeconds() const;
    // Wall-clock fields in this value's zone.
    Fields fields() const;

    // "2024-05-01T10:00:00.000", microseconds added when not zero, "Z" at the end in UTC.
    QString toIso8601String() const;
    // "2024-05-01 10:00:00.000" in the same way.
    QString toString() const;

    bool isAtSameMomentAs(const DateTime& o) const { return m_micros == o.m_micros; }
    // Equal when the same instant in the same kind of zone.
    bool operator==(const DateTime&) const = default;
    // Ordered by instant.
    std::strong_ordering operator<=>(const DateTime& o) const { return m_micros <=> o.m_micros; }

    std::size_t hash() const;

private:
    DateTime(qint64 micros, bool utc) : m_micros(micros), m_utc(utc) {}
    QString format(QChar separator) const;

    qint64 m_micros = 0;
    bool m_utc = true;
};

// Offset of the local time zone from UTC, in seconds, at the given instant.
int localOffsetSeconds(qint64 microsSinceEpoch);

}  // namespace quillon

template <>
struct std::hash<quillon::DateTime> {
    std::size_t operator()(const quillon::DateTime& d) const noexcept { return d.hash(); }
};
