#pragma once

#include "core/model/date_time.hpp"

#include <QString>

namespace quillon {

// Stored form of date-times: "2024-05-01T10:00:00.000 +02:00" for a local
// time (microseconds after the milliseconds when not zero), with "Z" in
// place of the space and offset for a UTC time. Texts compare in SQL as
// texts.
struct DateTimeTypeConverter {
    // Throws an InvalidDataFailure for a local time whose UTC offset has a
    // seconds part, which the form cannot hold.
    static QString toSql(const DateTime& value);
    // A text ending in an offset is that instant in local time; any other is
    // read as UTC. Throws an InvalidDataFailure on a text it cannot read.
    static DateTime fromSql(const QString& text);
};

// Stored form of durations: whole seconds, cut toward zero.
struct DurationTypeConverter {
    static qint64 toSql(Duration value) { return value.count() / 1'000'000; }
    static Duration fromSql(qint64 seconds) { return Duration(seconds * 1'000'000); }
};

// Stored form of booleans: 1 and 0; any value but 0 reads as true.
struct BoolTypeConverter {
    static qint64 toSql(bool value) { return value ? 1 : 0; }
    static bool fromSql(qint64 stored) { return stored != 0; }
};

}  // namespace quillon
