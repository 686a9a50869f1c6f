/*
 * Checks how a count is turned into a plural form, in two steps. category() names the form that
 * the rule of a language gives for a number, and choose() then settles on a form the text really
 * has, falling back to the general one. A language without a rule of its own still gets an answer
 * but writes a warning, so the tests swap in a Qt message handler that collects warnings, either
 * to count them or to keep the console quiet. The flag sets near the top describe which forms a
 * text offers.
 */
#include "core/localization/plural_rules.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QtGlobal>

namespace quillon {
namespace {

using F = PluralForm;

constexpr PluralFormSet kAll{true, true, true, true, true, true};
// The first, second and last flags are zero, one and other, so this is a text with no separate
// form for few or many.
constexpr PluralFormSet kZeroOneOther{true, true, false, false, false, true};

// Collects the console warnings while it lives.
class WarningCapture {
public:
    // The list is static and outlives each object, so lines left by an earlier capture have to be
    // cleared first. The handler that was active is kept for the destructor to restore.
    WarningCapture() {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&handle);
    }
    ~WarningCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    // Static because Qt takes a plain function pointer, which is also why the collected lines are
    // static. Messages of other types are dropped while the capture lives.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtWarningMsg) s_lines << message;
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// The rows sit on the edges of the rules. In Russian 21 is "one" but 11 and 111 are "many", and 24
// is "few" but 14 is "many". French gives "many" for whole millions only, so 1000001 is "other".
// The sign is ignored: -1 counts as 1.
TEST(PluralRules, CategoriesByLanguage) {
    struct Case {
        const char* language;
        double n;
        PluralForm expected;
    };
    const std::vector<Case> cases = {
        {"en", 0, F::zero},       {"en", 1, F::one},        {"en", 2, F::other},      {"en", 1.5, F::other},
        {"es", 1, F::one},        {"es", 1000000, F::other},
        {"fr", 0, F::zero},       {"fr", 1, F::one},        {"fr", 1.5, F::one},      {"fr", 2, F::other},
        {"fr", 0.5, F::other},    {"fr", 2000000.5, F::other},
        {"fr", 1000000, F::many}, {"fr", 3000000, F::many}, {"fr", 1000001, F::other},
        {"ru", 1, F::one},        {"ru", 21, F::one},       {"ru", 11, F::many},      {"ru", 2, F::few},
        {"ru", 24, F::few},       {"ru", 12, F::many},      {"ru", 14, F::many},      {"ru", 0, F::zero},
        {"ru", 5, F::many},       {"ru", 111, F::many},     {"ru", 1.5, F::other},    {"ru", -1, F::one},
        {"pt_BR", 1, F::one},     {"zh", 2, F::other},      {"tr", 0, F::zero},
    };
    WarningCapture quiet;
    for (const auto& c : cases)
        EXPECT_EQ(PluralRules::category(QString::fromLatin1(c.language), c.n), c.expected)
            << c.language << " " << c.n;
}

TEST(PluralRules, LanguagesWithoutARuleUseTheFallbackAndSaySo) {
    WarningCapture warnings;
    EXPECT_EQ(PluralRules::category(u"ar", 1), F::one);
    EXPECT_EQ(PluralRules::category(u"ar", 3), F::other);
    // Two calls for the same language give two warnings, so the warning is not limited to the
    // first use.
    ASSERT_EQ(warnings.lines().size(), 2);
    EXPECT_TRUE(warnings.lines()[0].contains("\"ar\"")) << warnings.lines()[0].toStdString();
    EXPECT_TRUE(warnings.lines()[0].contains("fallback"));

    const auto before = warnings.lines().size();
    (void)PluralRules::category(u"fr", 3);
    // French has a rule, so the count of warnings must not move.
    EXPECT_EQ(warnings.lines().size(), before);
}

// The category is used if the text has that form, otherwise "other", otherwise nothing. For
// Russian 3 the category is "few": with the full set it would stay, with zero, one and other it
// becomes "other", and without "other" the result is empty.
TEST(PluralRules, ZeroFormAndMissingForms) {
    WarningCapture quiet;
    EXPECT_EQ(PluralRules::choose(u"en", 0, kZeroOneOther), F::zero);
    EXPECT_EQ(PluralRules::choose(u"ru", 0, kAll), F::zero);
    EXPECT_EQ(PluralRules::choose(u"fr", 0, kZeroOneOther), F::zero);
    EXPECT_EQ(PluralRules::choose(u"tr", 0, kZeroOneOther), F::zero);
    // Without a zero form, 0 takes the other form.
    EXPECT_EQ(PluralRules::choose(u"ru", 0, PluralFormSet{false, true, false, true, true, true}), F::other);
    EXPECT_EQ(PluralRules::choose(u"fr", 1000000, kZeroOneOther), F::other);
    EXPECT_EQ(PluralRules::choose(u"fr", 1000000, kAll), F::many);
    EXPECT_EQ(PluralRules::choose(u"ru", 3, kZeroOneOther), F::other);
    EXPECT_EQ(PluralRules::choose(u"ru", 3, PluralFormSet{true, true, false, false, false, false}), std::nullopt);
    EXPECT_EQ(PluralRules::choose(u"ar", 1, kZeroOneOther), F::one);
}

TEST(PluralRules, CountText) {
    EXPECT_EQ(PluralRules::countText(3), "3");
    EXPECT_EQ(PluralRules::countText(-2), "-2");
    EXPECT_EQ(PluralRules::countText(1.5), "1.5");
}

}  // namespace
}  // namespace quillon
