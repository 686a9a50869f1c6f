#include "core/model/optional_range.hpp"

#include "core/model/failure.hpp"
#include "core/model/format_error.hpp"

#include <gtest/gtest.h>

namespace quillon {
namespace {

std::optional<QString> parseError(const QString& text, bool allowEmpty = false) {
    try {
        OptionalRange::parse(text, allowEmpty);
    } catch (const FailureException& e) {
        if (const auto* f = e.failure().as<FormatError>()) return f->message;
        return e.failure().toString();
    }
    return std::nullopt;
}

TEST(OptionalRange, ParsesOneOrTwoDecimalNumbers) {
    const std::vector<std::tuple<QString, bool, OptionalRange>> cases{
        {"10-30", false, {10, 30}},
        {"5", false, {5, std::nullopt}},
        {"", true, {}},
        {"0-0", false, {0, 0}},
        {"9223372036854775807", false, {INT64_MAX, std::nullopt}},
    };
    for (const auto& [text, allowEmpty, expected] : cases) {
        EXPECT_EQ(OptionalRange::parse(text, allowEmpty), expected) << text.toStdString();
        EXPECT_EQ(OptionalRange::parse(text, allowEmpty).format(), text);
    }
}

TEST(OptionalRange, RefusesWhatIsNotARange) {
    for (const char* text : {"", "-5", "a", "10-", "1-x", "9223372036854775808"})
        EXPECT_TRUE(parseError(text)) << text;
    EXPECT_EQ(parseError("1-2-3"), QStringLiteral("Invalid range: 1-2-3"));
}

TEST(OptionalRange, FormatsThePresentEnds) {
    EXPECT_EQ((OptionalRange{std::nullopt, 30}).format(), QStringLiteral("30"));
    EXPECT_EQ(OptionalRange{}.format(), QString());
    EXPECT_EQ(std::hash<OptionalRange>{}({1, 2}), std::hash<OptionalRange>{}({1, 2}));
    EXPECT_NE(OptionalRange({1, 2}), OptionalRange({2, 1}));
}

TEST(OptionalRange, IsTextInJson) {
    using json = nlohmann::ordered_json;
    EXPECT_EQ(OptionalRangeJsonConverter::toJson({10, 30}), json("10-30"));
    EXPECT_EQ(OptionalRangeJsonConverter::fromJson(json("10-30")), OptionalRange({10, 30}));
    EXPECT_EQ(OptionalRangeJsonConverter::fromJson(json("")), OptionalRange{});
    EXPECT_THROW(OptionalRangeJsonConverter::fromJson(json(10)), FailureException);
}

}  // namespace
}  // namespace quillon
