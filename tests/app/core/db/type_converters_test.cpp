// Stored forms of date-times, durations and booleans.
#include "core/db/type_converters.hpp"
#include "core/db/sqlite_failure.hpp"
#include "core/model/failure.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <ostream>

namespace quillon {

// Stands outside the unnamed namespace so that argument-dependent lookup finds it beside DateTime.
void PrintTo(const DateTime& d, std::ostream* os) {
    *os << d.toIso8601String().toStdString();
}

namespace {

// POSIX zone texts: "XST-2" is two hours east of UTC.
void useTimeZone(const char* zone) {
    qputenv("TZ", zone);
    // The C library takes up a changed TZ for certain only after this call. The zone stays set for
    // the rest of the process, so a test that depends on local time sets its own.
    tzset();
}

// The fields are read in the zone set at the time of the call, so useTimeZone() has to come first.
DateTime local(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0, int us = 0) {
    return DateTime::fromFields({y, mo, d, h, mi, s, ms, us}, false);
}

TEST(DateTimeTypeConverter, WritesLocalTimesWithTheirOffsetAndUtcWithZ) {
    struct Case {
        const char* zone;
        std::function<DateTime()> value;  // made in the case's zone
        const char* stored;
    };
    // POSIX signs run against the usual ones, so XST+3:30 is stored as -03:30. The fraction has
    // three digits, or six when there are microseconds: 12 ms and 345 µs give .012345. A local
    // time in zone UTC0 is written with +00:00, as Z is kept for values marked as UTC.
    const Case cases[] = {
        {"XST-2", [] { return local(2024, 5, 1, 10, 0); }, "2024-05-01T10:00:00.000 +02:00"},
        {"XST-2", [] { return local(2024, 5, 1, 10, 0, 5, 12, 345); },
         "2024-05-01T10:00:05.012345 +02:00"},
        {"XST+3:30", [] { return local(2024, 5, 1, 10, 0); }, "2024-05-01T10:00:00.000 -03:30"},
        {"XST-2", [] { return local(2024, 5, 1, 10, 0).toUtc(); }, "2024-05-01T08:00:00.000Z"},
        {"UTC0", [] { return DateTime::fromSecondsSinceEpoch(92233720368); },
         "4892-10-07T21:52:48.000 +00:00"},
    };
    for (const auto& c : cases) {
        useTimeZone(c.zone);
        SCOPED_TRACE(c.stored);
        // Made after the zone is set, which is why the table holds functions and not finished
        // values.
        const DateTime value = c.value();
        EXPECT_EQ(DateTimeTypeConverter::toSql(value), c.stored);
        // Read back: the same instant, in local time unless written in UTC.
        EXPECT_EQ(DateTimeTypeConverter::fromSql(c.stored), value);
    }
}

TEST(DateTimeTypeConverter, ReadsTextsWithoutOffsetAsUtc) {
    useTimeZone("XST-2");
    const DateTime utc10 = DateTime::fromFields({2024, 5, 1, 10, 0, 0, 0, 0}, true);
    struct Case {
        const char* stored;
        DateTime expected;
    };
    // An offset is subtracted to reach UTC: 10:00 at +0530 is 04:30 UTC, and 10:00 at -01 is 11:00
    // UTC. Such values come back as local times. A seventh fraction digit is cut, not rounded, so
    // .1234569 gives 123456 µs.
    const Case cases[] = {
        {"2024-05-01 10:00:00", utc10},
        {"2024-05-01T10:00:00.000Z", utc10},
        {"2024-05-01T10:00:00.000+0530", utc10.add(-std::chrono::minutes(330)).toLocal()},
        {"2024-05-01T10:00:00.000 -01", utc10.add(std::chrono::hours(1)).toLocal()},
        {"2024-05-01T10:00:00.1234569Z", utc10.add(Duration(123456))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(DateTimeTypeConverter::fromSql(c.stored), c.expected);
    }
}

TEST(DateTimeTypeConverter, RefusesWhatItCannotWriteOrRead) {
    // Local mean time of old zones had offsets with seconds.
    useTimeZone("LMT-0:20:30");
    try {
        DateTimeTypeConverter::toSql(local(1920, 1, 1, 0, 0));
        FAIL() << "written";
    } catch (const FailureException& e) {
        EXPECT_EQ(e.failure().toString(),
                  "Cannot be mapped to SQL: Invalid UTC offset 0:20:30.000000");
    }
    // The third text has the separator but no time after it, which is refused and not read as
    // midnight.
    for (const char* text : {"", "yesterday", "2024-05-01T", "2024/05/01"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(DateTimeTypeConverter::fromSql(text), FailureException);
    }
}

TEST(DateTime, TextForms) {
    useTimeZone("XST-2");
    EXPECT_EQ(local(2024, 5, 1, 10, 0, 0, 7).toString(), "2024-05-01 10:00:00.007");
    EXPECT_EQ(local(2024, 5, 1, 10, 0, 0, 7, 8).toUtc().toString(), "2024-05-01 08:00:00.007008Z");
    // Unlike the stored form, this one gives a local time no offset, so the text alone does not
    // fix the instant.
    EXPECT_EQ(local(2024, 5, 1, 10, 0).toIso8601String(), "2024-05-01T10:00:00.000");
    EXPECT_EQ(durationText(std::chrono::hours(1)), "1:00:00.000000");
    // 90,500,001 µs are 1 minute and 30.500001 seconds; the sign stands once, in front.
    EXPECT_EQ(durationText(-Duration(90'500'001)), "-0:01:30.500001");
}

TEST(DurationTypeConverter, WholeSecondsCutTowardZero) {
    EXPECT_EQ(DurationTypeConverter::toSql(Duration(90'900'000)), 90);
    // Rounding down would give -91 here.
    EXPECT_EQ(DurationTypeConverter::toSql(-Duration(90'900'000)), -90);
    EXPECT_EQ(DurationTypeConverter::fromSql(3600), std::chrono::hours(1));
    // Not just 1 counts as true.
    EXPECT_TRUE(BoolTypeConverter::fromSql(2));
    EXPECT_FALSE(BoolTypeConverter::fromSql(0));
}

}  // namespace
}  // namespace quillon
