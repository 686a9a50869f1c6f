// Catalogues of other locales over a table of their own: what they replace,
// what stays English, how tables are checked and loaded.
#include "core/localization/locale_tables.hpp"
#include "core/localization/table_translations.hpp"
#include "app/core/localization/entry_values.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace quillon {
namespace {

using test::functionOf;
using test::textOf;

// A small Russian table: a plain text, a plural, a parameterised text, a
// composed text held whole and a rich text whose link follows another key.
constexpr char kRussian[] = R"({
  "common": {
    "appTitle": "Квиллон",
    "interval": {
      "day": {"$kind": "plural", "forms": {"zero": "", "one": "${n} день", "few": "${n} дня", "many": "${n} дней"}}
    }
  },
  "intro": {
    "termsAndPolicyCaution": {"$kind": "rich", "spans": ["Продолжая, вы принимаете ", {"link": "tap", "text": "@{pages.about.termsAndConditions}"}]}
  },
  "pages": {
    "proxies": {"delay": {"result": {"$kind": "param", "text": "Задержка: ${delay} мс"}}},
    "about": {"termsAndConditions": "Условия"}
  },
  "dialogs": {"newVersion": {"msg": "Доступна новая версия."}}
})";

// Checks the JSON against the English table, which decides the permitted keys, kinds and
// parameters. The language picks the plural rule and defaults to Russian, so tests that care only
// about the checks can leave it out.
std::shared_ptr<const CatalogueTable> parse(const QByteArray& json, const QString& language = "ru") {
    return CatalogueTable::parse(json, language, Translations::englishTable());
}

TableTranslations russian() { return TableTranslations(AppLocale::ru, parse(kRussian)); }

// Typed access covers the whole catalogue: a key held by the table gives its text, any other falls
// through to English. The table may also use a plain text where English has a composed one, as
// dialogs.newVersion.msg shows.
TEST(LocaleTable, ReplacesWhatItHoldsAndLeavesTheRestEnglish) {
    const auto t = russian();
    EXPECT_EQ(t.locale(), AppLocale::ru);
    EXPECT_EQ(t.common().appTitle(), "Квиллон");
    EXPECT_EQ(t.pages().proxies().delay().result(85), "Задержка: 85 мс");
    EXPECT_EQ(t.dialogs().newVersion().msg(), "Доступна новая версия.");
    EXPECT_EQ(t.pages().proxies().sortOptions().usage(), "By usage");
    EXPECT_EQ(t.pages().settings().routing().routeRule().rule().validDomainSuffix(),
              "Valid \"Domain Suffix\" like\n.com or .ir");
}

// Lookup by key differs from typed access on purpose: it does not fall back to English.
// "common.ok" gives nothing here although common().ok() answers "OK", so a caller cannot tell an
// untranslated key from an unknown one by lookup alone.
TEST(LocaleTable, LookupByKeyAnswersOnlyTheTablesOwnKeys) {
    const auto t = russian();
    EXPECT_EQ(textOf(t["common.appTitle"]), "Квиллон");
    EXPECT_FALSE(t["pages.proxies.sortOptions.usage"].has_value());
    EXPECT_FALSE(t["common.ok"].has_value());
    EXPECT_FALSE(t["common.nothing"].has_value());
    EXPECT_EQ(t.common().ok(), "OK");
    const auto result = functionOf(t["pages.proxies.delay.result"]);
    // Both routes must produce the same text for the same argument, so this compares them with
    // each other and not with a literal.
    EXPECT_EQ(result.text({{"delay", 85}}), t.pages().proxies().delay().result(85));
    // An English text reached through typed access uses the English rule.
    EXPECT_FALSE(t["common.interval.hour"].has_value());
    EXPECT_EQ(t.common().interval().hour(5), "5 hours");
}

TEST(LocaleTable, EnglishComposedTextsFollowTheLocalesTexts) {
    // Only the title is Russian: the English message built from it shows it.
    const TableTranslations t(AppLocale::ru, parse(R"({"common": {"appTitle": "Квиллон"}})"));
    // The English message refers to common.appTitle by key. The reference is resolved in the
    // catalogue being read, not in the English one, so the Russian title appears inside the
    // English sentence.
    EXPECT_EQ(t.dialogs().newVersion().msg(), "A new version of Квиллон is available. Would you like to update now?");

    const auto full = russian();
    QStringList links;
    // The builder receives the text of the link and returns the span to put there. Recording the
    // argument shows what the catalogue passed in.
    const auto span = full.intro().termsAndPolicyCaution([&](QString text) {
        links << text;
        return TextSpan::linked(text, "terms");
    });
    // The link text in the table is a reference to pages.about.termsAndConditions, and it is
    // resolved before the builder sees it.
    EXPECT_EQ(links, QStringList({"Условия"}));
    EXPECT_EQ(span.toPlainText(), "Продолжая, вы принимаете Условия");
}

// Russian goes by the last digits: 1 and 21 take "one", 3 takes "few", 5 takes "many". The zero
// form is present but empty, so a count of 0 shows nothing at all.
TEST(LocaleTable, PluralsUseTheLocalesRule) {
    const auto t = russian();
    const auto& interval = t.common().interval();
    EXPECT_EQ(interval.day(0), "");
    EXPECT_EQ(interval.day(1), "1 день");
    EXPECT_EQ(interval.day(3), "3 дня");
    EXPECT_EQ(interval.day(5), "5 дней");
    EXPECT_EQ(interval.day(21), "21 день");
    EXPECT_EQ(interval.day(1.5), "1.5");  // "other" is missing: the count itself
    EXPECT_EQ(interval.hour(5), "5 hours");  // English entry, English rule
}

// Each row breaks a single rule, so a failure points to one check. The self-reference is refused
// because its target is a composed text, which keeps references one step deep and rules out loops.
// A parameterised entry must keep the English parameter names: `delay` cannot become `ms`, either
// in the declared list or in a placeholder.
TEST(LocaleTable, RejectsTablesThatDoNotFitTheCatalogue) {
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"not JSON", "{\"common\": "},
        {"not an object", "[\"common\"]"},
        {"unknown key", R"({"common": {"appTitel": "x"}})"},
        {"namespace for a text", R"({"common": {"ok": {"yes": "x"}}})"},
        {"text for a parameterised entry", R"({"pages": {"proxies": {"delay": {"result": "x"}}}})"},
        {"composed for a plain text", R"({"common": {"ok": {"$kind": "composed", "text": "x"}}})"},
        {"other parameter names", R"({"pages": {"proxies": {"delay": {"result": {"$kind": "param", "params": {"ms": "int"}, "text": "${ms}"}}}}})"},
        {"unknown placeholder", R"({"pages": {"proxies": {"delay": {"result": {"$kind": "param", "text": "${ms}"}}}}})"},
        {"unclosed placeholder", R"({"pages": {"proxies": {"delay": {"result": {"$kind": "param", "text": "${delay"}}}}})"},
        {"other links", R"({"intro": {"termsAndPolicyCaution": {"$kind": "rich", "spans": [{"link": "open", "text": "x"}]}}})"},
        {"reference to no key", R"({"dialogs": {"newVersion": {"msg": {"$kind": "composed", "text": "@{common.nope}"}}}})"},
        {"reference to a composed text",
         R"({"dialogs": {"newVersion": {"msg": {"$kind": "composed", "text": "@{dialogs.newVersion.msg}"}}}})"},
        {"bad plural form", R"({"common": {"interval": {"day": {"$kind": "plural", "forms": {"several": "x"}}}}})"},
        {"unknown kind", R"({"common": {"ok": {"$kind": "markdown", "text": "x"}}})"},
        {"number value", R"({"common": {"ok": 1}})"},
    };
    // A bad table is refused while it is parsed, before any of its texts can be shown.
    for (const auto& [name, json] : cases) EXPECT_THROW(parse(json), CatalogueError) << name;
}

class LocaleTablesOnDisk : public ::testing::Test {
protected:
    // Points the process-wide tables at an empty folder of this test, so a table exists only if
    // the test writes it.
    void SetUp() override { LocaleTables::instance().setDirectory(m_dir.path()); }
    void TearDown() override { LocaleTables::instance().setDirectory(QStringLiteral(":/locales")); }

    // The file is closed when `file` goes out of scope, so the text is on disk by the time a test
    // calls build(). Writing the same name again replaces the earlier content.
    void write(const QString& name, const QByteArray& json) {
        QFile file(QDir(m_dir.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }

    QTemporaryDir m_dir;
};

// The folder is empty here, yet the build succeeds, because the English texts are compiled into
// the program.
TEST_F(LocaleTablesOnDisk, EnglishNeedsNoTable) {
    const auto built = test::await(AppLocale(AppLocale::en).build());
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ((*built)->locale(), AppLocale::en);
    EXPECT_EQ((*built)->common().appTitle(), "Quillon");
}

TEST_F(LocaleTablesOnDisk, TableIsReadOnceWhenTheLocaleIsFirstBuilt) {
    write("pt_BR.json", R"({"common": {"ok": "Certo"}})");
    const auto first = test::await(AppLocale(AppLocale::ptBr).build());
    ASSERT_TRUE(first.has_value()) << first.error().toString().toStdString();
    EXPECT_EQ((*first)->locale(), AppLocale::ptBr);
    EXPECT_EQ((*first)->common().ok(), "Certo");

    // Changes the file after a successful build to find out whether the second build reads it
    // again.
    write("pt_BR.json", R"({"common": {"ok": "Outro"}})");
    const auto second = test::await(AppLocale(AppLocale::ptBr).build());
    ASSERT_TRUE(second.has_value());
    // The two builds give separate catalogue objects, but the second still says "Certo": the
    // parsed table is what is kept, not the catalogue.
    EXPECT_NE(first->get(), second->get());
    EXPECT_EQ((*second)->common().ok(), "Certo");
}

TEST_F(LocaleTablesOnDisk, MissingOrBrokenTableFailsTheBuild) {
    const auto missing = test::await(AppLocale(AppLocale::fr).build());
    ASSERT_FALSE(missing.has_value());
    // The error has to name the locale, otherwise a failed load could not be traced to its table.
    EXPECT_TRUE(missing.error().toString().contains("AppLocale.fr")) << missing.error().toString().toStdString();

    // The file exists and is valid JSON, but a number is no legal value for an entry, so this
    // covers a table that is read and then refused.
    write("tr.json", R"({"common": {"ok": 1}})");
    EXPECT_FALSE(test::await(AppLocale(AppLocale::tr).build()).has_value());
    // Once the table is sound the locale builds; a failure is not remembered.
    write("tr.json", R"({"common": {"ok": "Tamam"}})");
    const auto fixed = test::await(AppLocale(AppLocale::tr).build());
    ASSERT_TRUE(fixed.has_value());
    EXPECT_EQ((*fixed)->common().ok(), "Tamam");
}

}  // namespace
}  // namespace quillon
