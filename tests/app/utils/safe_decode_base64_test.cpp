#include "utils/safe_decode_base64.hpp"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(SafeDecodeBase64, DecodesUtf8TextAndLeavesAnythingElseAlone) {
    const std::vector<std::pair<QString, QString>> cases{
        {"aGVsbG8=", "hello"},
        {"0L/RgNC40LLQtdGC", QStringLiteral("привет")},
        {"PDw_Pz4-", "<<\?\?>>"},  // the URL-safe alphabet
        {"not base64!", "not base64!"},
        {"aGVsbG8", "aGVsbG8"},    // unpadded
        {"aGVs=bG8", "aGVs=bG8"},  // padding inside
        {"/w==", "/w=="},          // bytes, but not UTF-8
        {"vless://uuid@host:443", "vless://uuid@host:443"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(safeDecodeBase64(input), expected) << input.toStdString();
}

}  // namespace
}  // namespace quillon
