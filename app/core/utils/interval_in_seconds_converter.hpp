#pragma once

#include <nlohmann/json.hpp>

#include <chrono>

namespace quillon {

// A time interval in JSON: a whole number of seconds, the fraction cut off.
struct IntervalInSecondsConverter {
    static nlohmann::ordered_json toJson(std::chrono::microseconds interval);
    // Only an integer is taken; throws FailureException holding a FormatError.
    static std::chrono::microseconds fromJson(const nlohmann::ordered_json& json);
};

}  // namespace quillon
