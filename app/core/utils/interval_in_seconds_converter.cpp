/*
 * Converts between a microsecond interval and a JSON count of whole seconds, checking the range on
 * the way in.
 */
#include "core/utils/interval_in_seconds_converter.hpp"

#include "core/model/failure.hpp"
#include "core/model/format_error.hpp"

namespace quillon {

nlohmann::ordered_json IntervalInSecondsConverter::toJson(std::chrono::microseconds interval) {
    // The cast cuts towards zero: 1,999,999 microseconds become 1, and -1,500,000 become -1.
    return std::chrono::duration_cast<std::chrono::seconds>(interval).count();
}

std::chrono::microseconds IntervalInSecondsConverter::fromJson(const nlohmann::ordered_json& json) {
    // Beyond this many seconds the interval no longer fits in microseconds.
    constexpr std::int64_t limit = std::chrono::microseconds::max().count() / 1'000'000;
    // Stays false for fractions, strings and null, so even 5.0 is refused.
    bool fits = false;
    // Must come first: is_number_integer also accepts unsigned values, and a huge one read as
    // signed could turn negative.
    if (json.is_number_unsigned())
        fits = json.get<std::uint64_t>() <= std::uint64_t(limit);
    else if (json.is_number_integer())
        fits = json.get<std::int64_t>() >= -limit && json.get<std::int64_t>() <= limit;
    if (!fits)
        throw FailureException(
            FormatError{QStringLiteral("an interval must be whole seconds, not ") +
                        QString::fromStdString(json.dump())});
    return std::chrono::seconds(json.get<std::int64_t>());
}

}  // namespace quillon
