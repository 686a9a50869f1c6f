#include "utils/validators.hpp"

#include <gtest/gtest.h>

#include <random>
#include <regex>

namespace quillon {
namespace {

TEST(IsPort, AcceptsOnlyPlainDecimalPortsFromOneTo65535) {
    const std::vector<std::pair<QString, bool>> cases{
        {"1", true},    {"80", true},     {"8080", true},   {"65529", true}, {"65535", true},
        {"0", false},   {"65536", false}, {"99999", false}, {"080", false},  {" 80", false},
        {"80 ", false}, {"-1", false},    {"+1", false},    {"80\n", false}, {"", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(isPort(text), expected) << text.toStdString();
}

TEST(IsUrl, DecidesLinksLikeItsPattern) {
    const std::vector<std::pair<QString, bool>> cases{
        {"  HTTPS://Example.COM/Path?q=1  ", true},
        {"http://192.168.1.1:8080", true},
        {"example.com:8080", false},
        {"127.0.0.1:80", false},
        {"ftp://files.example.org", true},
        {"mailto:a@example.com", false},
        {"http://localhost:3000", false},
        {"http://example.c", false},
        {"http://example.123", false},
        {"http://ex-ample.co-op.com", true},
        {"http://exa--mple.com", false},
        {"http://-example.com", false},
        {"http://example-.com", false},
        {"http://münchen.de", true},
        {"http://user:pass@example.com", true},
        {"http://a@b@example.com/x", true},
        {"http://@example.com", false},
        {"http://us er@example.com", false},
        {"http:// example.com", false},
        {"http://example.com/a b c", true},
        {"http://example.comx!", true},  // whatever follows the host is taken
        {"http://example.com:abc", true},
        {"http://1.2.3.4567", true},
        {"http://1.2.3", false},
        {"http://1.2.3.4\nx", false},      // no line break after the host
        {"http://a.bc\nde.fg", false},     // the host comes right after the scheme
        {"http://example.com\r\n", true},  // trimmed away
        {QString("http://a.bc") + QChar(0x2028), true},
        {QString("http://a.b") + QChar(0x2028) + " x", true},     // U+2028 is a host letter here
        {QString("http://a.bc x") + QChar(0x2028) + "y", false},  // but a line break after it
        {"", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(isUrl(text), expected) << text.toStdString();
}

// The pattern itself, run by a backtracking engine on short texts: the two
// must agree everywhere.
TEST(IsUrl, AgreesWithTheBacktrackingPatternOnRandomTexts) {
    const std::wregex pattern(
        L"^(?:(?:https?|ftp):\\/\\/)(?:\\S+(?::\\S*)?@)?(?:(?:[0-9]{1,3}\\.){3}[0-9]{1,3}|"
        L"(?:(?:[a-z\u00a1-\uffff0-9]+-?)*[a-z\u00a1-\uffff0-9]+)"
        L"(?:\\.(?:[a-z\u00a1-\uffff0-9]+-?)*[a-z\u00a1-\uffff0-9]+)*"
        L"(?:\\.(?:[a-z\u00a1-\uffff]{2,})))(?::\\d{2,5})?(?:\\/[^\\s]*)?#?.*$",
        std::regex::ECMAScript);
    // Pieces of links, joined at random; only blanks and line breaks both
    // engines agree on, letters either side of \u00a1.
    const std::vector<QString> pieces{"a",
                                      "bc",
                                      "bc",
                                      "Z",
                                      QStringLiteral("\u00e9"),
                                      QStringLiteral("\u00a1"),
                                      "1",
                                      "12",
                                      "345",
                                      ".",
                                      ".",
                                      ".",
                                      "-",
                                      "@",
                                      ":",
                                      "/",
                                      " ",
                                      "\n",
                                      "#",
                                      "com"};
    const std::vector<QString> prefixes{"http://", "http://", "HTTPS://", "ftp://", "htp://", ""};
    std::mt19937 random(20240601);
    for (int n = 0; n < 50000; ++n) {
        QString text = prefixes[random() % prefixes.size()];
        const int length = int(random() % 10);
        for (int i = 0; i < length; ++i) {
            text += pieces[random() % pieces.size()];
            if (random() % 4 == 0) text += QStringLiteral(".com");
        }
        const std::wstring subject = text.trimmed().toLower().toStdWString();
        const bool expected =
            std::regex_search(subject, pattern, std::regex_constants::match_continuous);
        ASSERT_EQ(isUrl(text), expected) << text.toStdString();
    }
}

TEST(IsUrl, LongAdversarialTextsAreDecided) {
    const auto repeat = [](const char* piece, int n) { return QString(piece).repeated(n); };
    EXPECT_FALSE(isUrl("http://" + repeat("a-", 50000) + "!"));
    EXPECT_FALSE(isUrl("http://" + repeat("a.", 50000) + "!"));
    EXPECT_FALSE(isUrl("http://" + repeat("a@", 50000)));
    EXPECT_TRUE(isUrl("http://" + repeat("ab.", 50000) + "com"));
    EXPECT_TRUE(isUrl("http://" + repeat("a-b.", 50000) + "org/" + repeat("x", 100000)));
}

}  // namespace
}  // namespace quillon
