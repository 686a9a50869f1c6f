/*
 * Checks how a duration is written to JSON as whole seconds and read back, and which values are
 * refused.
 */
#include "core/utils/interval_in_seconds_converter.hpp"

#include "core/model/failure.hpp"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

TEST(IntervalInSecondsConverter, WritesWholeSecondsAndReadsOnlyIntegers) {
    // The rest is cut off, not rounded: 1900 ms gives 1.
    EXPECT_EQ(IntervalInSecondsConverter::toJson(1900ms), json(1));
    EXPECT_EQ(IntervalInSecondsConverter::toJson(10min), json(600));
    EXPECT_EQ(IntervalInSecondsConverter::fromJson(json(600)), 10min);
    // The last one is an integer, but its seconds overflow 64 bits when counted in milliseconds.
    for (const json& bad :
         {json(1.5), json("600"), json(nullptr), json(std::numeric_limits<std::int64_t>::max())})
        EXPECT_THROW(IntervalInSecondsConverter::fromJson(bad), FailureException) << bad.dump();
}

}  // namespace
}  // namespace quillon
