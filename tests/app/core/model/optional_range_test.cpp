/*
 * Pins the text form of a range: what parse accepts, the exact message for what it refuses, and
 * how format and the JSON converter write it. Accepted texts go through parse and format and must
 * come back unchanged. Refused ones go through a helper that turns the exception into its message.
 */
#include "core/model/optional_range.hpp"

#include "core/model/failure.hpp"
#include "core/model/format_error.hpp"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// Gives nullopt when parsing succeeds. A failure of another type returns its own text, so a
// mismatch stays readable.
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
    // Empty text passes only when allowed, "0-0" keeps zero distinct from an absent end, and the
    // long number is the largest 64-bit value.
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
    // Each part that is no number fails as a number, naming that part; only
    // a text of three or more parts is an "Invalid range".
    const std::vector<std::pair<QString, QString>> cases{
        {"", R"(Invalid number: "")"},
        {"-5", R"(Invalid number: "")"},
        {"a", R"(Invalid number: "a")"},
        {"10-", R"(Invalid number: "")"},
        {"1-x", R"(Invalid number: "x")"},
        {"9223372036854775808", R"(Invalid number: "9223372036854775808")"},
        {"1-2-3", "Invalid range: 1-2-3"},
        {"--", "Invalid range: --"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(parseError(text), message) << text.toStdString();
}

TEST(OptionalRange, FormatsThePresentEnds) {
    // An absent end leaves no dash behind.
    EXPECT_EQ((OptionalRange{std::nullopt, 30}).format(), QStringLiteral("30"));
    EXPECT_EQ(OptionalRange{}.format(), QString());
    // Equal ranges must hash alike to work as keys in unordered containers.
    EXPECT_EQ(std::hash<OptionalRange>{}({1, 2}), std::hash<OptionalRange>{}({1, 2}));
    EXPECT_NE(OptionalRange({1, 2}), OptionalRange({2, 1}));
}

TEST(OptionalRange, IsTextInJson) {
    using json = nlohmann::ordered_json;
    EXPECT_EQ(OptionalRangeJsonConverter::toJson({10, 30}), json("10-30"));
    EXPECT_EQ(OptionalRangeJsonConverter::fromJson(json("10-30")), OptionalRange({10, 30}));
    // From JSON, empty text is accepted, while parse refuses it by default.
    EXPECT_EQ(OptionalRangeJsonConverter::fromJson(json("")), OptionalRange{});
    // A JSON number is refused even though the text "10" would parse.
    EXPECT_THROW(OptionalRangeJsonConverter::fromJson(json(10)), FailureException);
}

}  // namespace
}  // namespace quillon
