/*
 * Checks how a profile's override text is merged into the configuration options, and where profile
 * files are placed. Each merge case starts from a fresh copy of the same options and compares the
 * whole dumped text, so the order of the keys counts as well as their values. Texts without a
 * brace change nothing, while those with a brace must parse to a JSON object or the merge throws.
 */
#include "core/state/container.hpp"
#include "features/profile/data/profile_parser.hpp"
#include "features/profile/data/profile_path_resolver.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using nlohmann::ordered_json;

// ordered_json keeps keys in the order of insertion, which makes the dumps predictable. Returned
// by value because the merge changes its argument.
ordered_json options() {
    return ordered_json::parse(
        R"({"warp": {"enable": false, "mode": "proxy_over_warp"}, "log-level": "warn"})");
}

TEST(ProfileOverrideTest, MergesObjectsKeyByKeyAndReplacesEverythingElse) {
    const struct {
        const char* name;
        // nullopt means that the profile has no override at all, which must give the same result
        // as a text without a brace.
        std::optional<QString> text;
        const char* expected;
    } cases[] = {
        {"none", std::nullopt,
         R"({"warp":{"enable":false,"mode":"proxy_over_warp"},"log-level":"warn"})"},
        {"empty", "", R"({"warp":{"enable":false,"mode":"proxy_over_warp"},"log-level":"warn"})"},
        {"null", "null",
         R"({"warp":{"enable":false,"mode":"proxy_over_warp"},"log-level":"warn"})"},
        {"no brace, not even JSON", "not json",
         R"({"warp":{"enable":false,"mode":"proxy_over_warp"},"log-level":"warn"})"},
        {"nested", R"({"warp": {"enable": true}})",
         R"({"warp":{"enable":true,"mode":"proxy_over_warp"},"log-level":"warn"})"},
        {"new keys go last", R"({"mtu": 1500, "warp": {"noise": "1-3"}})",
         R"({"warp":{"enable":false,"mode":"proxy_over_warp","noise":"1-3"},"log-level":"warn","mtu":1500})"},
        {"an object replaces a plain value", R"({"log-level": {"x": 1}})",
         R"({"warp":{"enable":false,"mode":"proxy_over_warp"},"log-level":{"x":1}})"},
        {"a plain value replaces an object", R"({"warp": null})",
         R"({"warp":null,"log-level":"warn"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = options();
        auto& result = ProfileParser::applyProfileOverride(map, c.text);
        // The merge works in place and hands back the same object, not a copy.
        EXPECT_EQ(&result, &map);
        EXPECT_EQ(map.dump(), c.expected);
    }
}

TEST(ProfileOverrideTest, RefusesTextsThatAreNotJsonObjects) {
    // Each text holds a brace, so it is parsed rather than ignored: an array, an unquoted key, an
    // unclosed object, and a valid JSON string whose only character is a brace.
    for (const char* text : {R"([{"mtu": 1}])", "{mtu: 1}", R"({"mtu": 1)", R"("{")"}) {
        SCOPED_TRACE(text);
        auto map = options();
        EXPECT_ANY_THROW(ProfileParser::applyProfileOverride(map, QString::fromUtf8(text)));
    }
}

TEST(ProfilePathResolverTest, FilesLiveUnderConfigsInTheWorkingDirectory) {
    Container container(Environment::dev);
    const auto paths = std::make_unique<ProfilePathResolver>(container, "/work/dir");
    EXPECT_EQ(paths->directory(), "/work/dir/configs");
    EXPECT_EQ(paths->file("abc"), "/work/dir/configs/abc.json");
    EXPECT_EQ(paths->tempFile("abc"), "/work/dir/configs/abc.tmp.json");
}

}  // namespace
}  // namespace quillon
