// The ten further locales over their shipped tables: the key list, kinds,
// plurals, English fallback, typed and keyed access, composed and rich
// texts, and loading on demand.
#include "core/localization/locale_tables.hpp"
#include "gen/translations_fa.hpp"
#include "gen/translations_pt_BR.hpp"
#include "gen/translations_ru.hpp"
#include "gen/translations_zh_CN.hpp"
#include "app/core/localization/entry_values.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

namespace quillon {
namespace {

using test::BuilderLog;
using test::functionOf;
using test::textOf;

// Keys that the further locales leave to English. The shared catalogue lists them, so keyList()
// takes them out before tables are compared. The tests expect a typed call to give the English
// text for them and a lookup by key to give nothing.
const QStringList kEnglishOnly = {"pages.proxies.sortOptions.usage", "dialogs.proxyInfo.download",
                                  "dialogs.proxyInfo.upload"};

// Skips the first value, so it relies on AppLocale::values() starting with English. The tests
// below compare each returned locale against English and expect differing texts, which English
// itself would fail.
std::vector<AppLocale> furtherLocales() {
    const auto& all = AppLocale::values();
    return {all.begin() + 1, all.end()};
}

// Removing keys leaves the others in catalogue order, which the order check on the tables relies
// on. If the fixture cannot be opened, catalogueKeys() gives an empty list, and so does this.
QStringList keyList() {
    auto keys = test::catalogueKeys();
    for (const auto& key : kEnglishOnly) keys.removeAll(key);
    return keys;
}

// Waits for the asynchronous build and returns the finished root. A failed build throws with the
// error's own text, so the test fails with the cause instead of dereferencing a result that holds
// no root. As a side effect the locale's table is loaded in the shared LocaleTables.
std::shared_ptr<const Translations> build(AppLocale locale) {
    auto built = test::await(locale.build());
    if (!built) throw std::runtime_error(built.error().toString().toStdString());
    return *built;
}

// Typed access by key index, which a root keeps to itself.
struct TypedAccess : Translations {
    using Translations::textAt;
};

// A root together with a function that reads its texts by key index. The function holds its own
// share of the root, so it stays usable even if it outlives the Probe.
struct Probe {
    std::shared_ptr<const Translations> root;
    std::function<QString(int)> textAt;
};

Probe probe(AppLocale locale) {
    const auto root = build(locale);
    // The using-declaration in TypedAccess makes the name reachable, but the member pointer it
    // yields still belongs to Translations. It can therefore be applied to any root without a
    // cast, and no TypedAccess object is ever created.
    return {root, [root](int index) { return ((*root).*(&TypedAccess::textAt))(index); }};
}

TEST(FurtherLocales, EveryLocaleHoldsTheKeyListInOrderWithTheEnglishKinds) {
    const auto keys = keyList();
    // An unreadable fixture would give 0 keys here, so the test stops before it blames the tables.
    // Adding or removing a catalogue key that the locales share means changing this number too.
    ASSERT_EQ(keys.size(), 443);
    const auto english = Translations::englishTable();
    for (const auto locale : furtherLocales()) {
        SCOPED_TRACE(locale.toString().toStdString());
        // The table is fetched straight from the shared store, so this test checks the data
        // without building a root.
        const auto table = LocaleTables::instance().table(locale);
        QStringList tableKeys;
        for (const auto& entry : table->entries()) {
            tableKeys << entry.key();
            const auto* base = english->find(entry.key());
            // Has to be an ASSERT, because the next two checks dereference the English entry.
            ASSERT_NE(base, nullptr) << entry.key().toStdString();
            EXPECT_EQ(entry.kind(), base->kind()) << entry.key().toStdString();
            EXPECT_EQ(entry.parameters(), base->parameters()) << entry.key().toStdString();
        }
        // Compares whole lists, so a key that is absent, extra, repeated or out of place fails,
        // even where each single entry agreed with English above.
        EXPECT_EQ(tableKeys, keys);
        EXPECT_EQ(table->pluralLanguage(), locale.languageCode());
    }
}

// Typed access falls back to English; lookup by key answers only the
// locale's own keys.
TEST(FurtherLocales, EnglishOnlyKeysAnswerInEnglishTypedAndNothingByKey) {
    for (const auto locale : furtherLocales()) {
        SCOPED_TRACE(locale.toString().toStdString());
        const auto t = build(locale);
        EXPECT_EQ(t->pages().proxies().sortOptions().usage(), "By usage");
        EXPECT_EQ(t->dialogs().proxyInfo().download(), "Download:");
        EXPECT_EQ(t->dialogs().proxyInfo().upload(), "Upload:");
        // The same three keys that just answered through typed access. A lookup must not fall
        // back, so an empty result here is the expected answer and not an error.
        for (const auto& key : kEnglishOnly) EXPECT_FALSE((*t)[key].has_value()) << key.toStdString();
        // The locale's own text wins over English.
        EXPECT_NE(textOf((*t)["pages.settings.general.locale"]), "Language");
    }
}

// Lookup takes only an exact, complete key. The near misses cover the empty string, paths that
// stop at a namespace, a wrong capital, a trailing space and an unknown name.
TEST(FurtherLocales, WhatIsNotAKeyYieldsNothing) {
    // The trailing dot belongs to the key: its last part is an empty name, which typed access
    // spells empty_(). The same path without the dot is a namespace and stands among the near
    // misses below.
    const QString protocol = QStringLiteral("pages.settings.routing.routeRule.rule.protocol.");
    for (const auto locale : furtherLocales()) {
        SCOPED_TRACE(locale.toString().toStdString());
        const auto t = build(locale);
        for (const auto* key : {"", "pages.settings", "Common.ok", "common.ok ", "common.nothing",
                                "pages.settings.routing.routeRule.rule.protocol"}) {
            EXPECT_FALSE((*t)[QString::fromUtf8(key)].has_value()) << key;
        }
        // Checks lookup() here and operator[] on the next line, so both ways in must accept the
        // key with the empty last part.
        EXPECT_TRUE(t->lookup(protocol).has_value());
        EXPECT_EQ(textOf((*t)[protocol]), t->pages().settings().routing().routeRule().rule().protocol().empty_());
    }
}

TEST(FurtherLocales, TypedAccessEqualsLookupByKeyForEveryText) {
    for (const auto locale : furtherLocales()) {
        SCOPED_TRACE(locale.toString().toStdString());
        const auto [root, textAt] = probe(locale);
        const auto& t = *root;
        // Walks the English table because it also holds the English-only keys, which a locale's
        // own table lacks and would silently leave out of the loop.
        for (const auto& entry : Translations::englishTable()->entries()) {
            // Other kinds need arguments or builders before they give a text. The tests for
            // functions and rich texts below call those.
            if (entry.kind() != EntryKind::text && entry.kind() != EntryKind::composed) continue;
            // The keys left to English have a typed text but no entry of the
            // locale's own.
            if (kEnglishOnly.contains(entry.key()))
                EXPECT_FALSE(t[entry.key()].has_value()) << entry.key().toStdString();
            else
                EXPECT_EQ(textAt(entry.index()), textOf(t[entry.key()])) << entry.key().toStdString();
        }
    }
}

TEST(FurtherLocales, TypedMethodsEqualTheFunctionsByKey) {
    using Typed = std::function<QString(const Translations&)>;
    // Each row holds a key, its arguments by name and the typed call with the same values. The two
    // halves must be changed together, since the test compares their results. The interval rows
    // include 0 and 1, where plural forms part from the plain pattern.
    const std::vector<std::tuple<const char*, TextArgs, Typed>> calls = {
        {"pages.proxies.delay.result", {{"delay", 120}}, [](auto& t) { return t.pages().proxies().delay().result(120); }},
        {"pages.profiles.activeProfileName", {{"name", "Work"}},
         [](auto& t) { return t.pages().profiles().activeProfileName("Work"); }},
        {"pages.profiles.nonActiveProfileName", {{"name", "Work"}},
         [](auto& t) { return t.pages().profiles().nonActiveProfileName("Work"); }},
        {"pages.profiles.freeSubNotFoundForRegion", {{"region", "ir"}},
         [](auto& t) { return t.pages().profiles().freeSubNotFoundForRegion("ir"); }},
        {"pages.profiles.msg.update.successNamed", {{"name", "Work"}},
         [](auto& t) { return t.pages().profiles().msg().update().successNamed("Work"); }},
        {"pages.profiles.msg.update.failureNamed", {{"name", "Work"}},
         [](auto& t) { return t.pages().profiles().msg().update().failureNamed("Work"); }},
        {"pages.settings.routing.perAppProxy.autoSelection.toast.regionNotFound", {{"region", "ir"}},
         [](auto& t) { return t.pages().settings().routing().perAppProxy().autoSelection().toast().regionNotFound("ir"); }},
        {"pages.settings.routing.perAppProxy.autoSelection.dialog.msg", {{"region", "ir"}},
         [](auto& t) { return t.pages().settings().routing().perAppProxy().autoSelection().dialog().msg("ir"); }},
        {"components.subscriptionInfo.remainingDuration", {{"duration", "5"}},
         [](auto& t) { return t.components().subscriptionInfo().remainingDuration("5"); }},
        {"components.subscriptionInfo.remainingDurationNew", {{"duration", "5"}},
         [](auto& t) { return t.components().subscriptionInfo().remainingDurationNew("5"); }},
        {"components.subscriptionInfo.remainingTrafficSemanticLabel", {{"consumed", "2 GB"}, {"total", "10 GB"}},
         [](auto& t) { return t.components().subscriptionInfo().remainingTrafficSemanticLabel("2 GB", "10 GB"); }},
        {"dialogs.confirmation.routeRule.delete.msg", {{"rulename", "Ads"}},
         [](auto& t) { return t.dialogs().confirmation().routeRule().delete_().msg("Ads"); }},
        {"common.interval.day", {{"n", 5}}, [](auto& t) { return t.common().interval().day(5); }},
        {"common.interval.day", {{"n", 1}}, [](auto& t) { return t.common().interval().day(1); }},
        {"common.interval.hour", {{"n", 2}}, [](auto& t) { return t.common().interval().hour(2); }},
        {"common.interval.hour", {{"n", 0}}, [](auto& t) { return t.common().interval().hour(0); }},
    };
    for (const auto locale : furtherLocales()) {
        SCOPED_TRACE(locale.toString().toStdString());
        const auto t = build(locale);
        for (const auto& [key, args, typed] : calls) {
            const auto text = typed(*t);
            // The function found by key receives named arguments, the typed method positional
            // ones. Equal texts show that both fill the same places, which matters most for the
            // row with two arguments, where a swap would show.
            EXPECT_EQ(functionOf((*t)[key]).text(args), text) << key;
            // Arguments go in as they are, with the locale's text around them.
            if (!QString::fromUtf8(key).startsWith("common.interval.")) {
                // Interval texts are left out because a plural form need not show its number: 0
                // gives an empty text, and Arabic writes 1 as a word.
                for (const auto& value : args) EXPECT_TRUE(text.contains(value.toString())) << key;
            }
        }
        // Guards against a silent fallback: if the locale's method gave the English text, the
        // comparisons above could still agree with each other.
        EXPECT_NE(t->pages().proxies().delay().result(85), Translations().pages().proxies().delay().result(85));
    }
}

// Builds each rich text twice, typed and by key, with a separate log for each. Equal spans and
// equal logs together show the same structure and the same builder calls. The builders write into
// their log when called, so both logs must outlive them.
TEST(FurtherLocales, RichTextsByTypeAndByKeyCallEachBuilderOnceInOrder) {
    for (const auto locale : furtherLocales()) {
        SCOPED_TRACE(locale.toString().toStdString());
        const auto t = build(locale);
        // In these two locales the sentence goes on after the link, giving three children: text,
        // link, text. In the others the link comes last, giving two.
        const bool trailingSpan = locale == AppLocale::fa || locale == AppLocale::tr;

        BuilderLog typedLog, keyedLog;
        const auto terms = t->intro().termsAndPolicyCaution(typedLog.builder("tap"));
        EXPECT_EQ(functionOf((*t)["intro.termsAndPolicyCaution"]).spans({{"tap", keyedLog.builder("tap")}}), terms);
        // The builder is handed the link text, not the whole sentence, and that text is the
        // locale's own termsAndConditions() from the about page. The list has one element, so a
        // second call would fail too.
        EXPECT_EQ(typedLog.calls, QStringList{"tap:" + t->pages().about().termsAndConditions()});
        EXPECT_EQ(keyedLog.calls, typedLog.calls);
        // Stops the test before children[1] is read from a list that is too short.
        ASSERT_EQ(terms.children.size(), trailingSpan ? 3u : 2u);
        EXPECT_TRUE(terms.children[1].isLink());

        // Both logs are emptied before each new text; otherwise the size checks would count the
        // earlier calls as well.
        typedLog.calls.clear();
        keyedLog.calls.clear();
        const auto info = t->intro().info(typedLog.builder("tap_source"), typedLog.builder("tap_license"));
        // The builders are passed in the opposite order to the typed call. The logs must still
        // match, so the order of calls comes from the text and not from the order of the
        // arguments.
        EXPECT_EQ(functionOf(t->lookup(u"intro.info"))
                      .spans({{"tap_license", keyedLog.builder("tap_license")},
                              {"tap_source", keyedLog.builder("tap_source")}}),
                  info);
        EXPECT_EQ(keyedLog.calls, typedLog.calls);
        ASSERT_EQ(typedLog.calls.size(), 2);
        EXPECT_TRUE(typedLog.calls[0].startsWith("tap_source:"));
        // Two links with text before, between and after them make five children, with the links at
        // 1 and 3.
        ASSERT_EQ(info.children.size(), 5u);
        // The heart is two code points, the sign and a variation selector, and both must survive
        // in the text before the first link.
        EXPECT_TRUE(info.children[0].text.contains(QString::fromUtf8("\u2764\ufe0f")));
        EXPECT_TRUE(info.children[1].isLink() && info.children[3].isLink());

        typedLog.calls.clear();
        keyedLog.calls.clear();
        const auto warp = t->dialogs().warpLicense().description(typedLog.builder("tos"), typedLog.builder("privacy"));
        EXPECT_EQ(functionOf((*t)["dialogs.warpLicense.description"])
                      .spans({{"privacy", keyedLog.builder("privacy")}, {"tos", keyedLog.builder("tos")}}),
                  warp);
        EXPECT_EQ(keyedLog.calls, typedLog.calls);
        ASSERT_EQ(typedLog.calls.size(), 2);
        EXPECT_TRUE(typedLog.calls[0].startsWith("tos:"));
        EXPECT_EQ(warp.children.size(), 5u);
    }
}

// Runs each number through the typed method and the function by key, which must choose the same
// form. The number is a double, yet whole values must print without a fraction: 1 gives "1 день",
// while 1.5 gives "1.5 дня".
TEST(FurtherLocales, PluralSelection) {
    struct Case {
        AppLocale locale;
        double n;
        const char* day;
    };
    // Russian looks at the last digits: 21 takes the form of 1 and 22 that of 2, but 11 and 112
    // take the form of 5, because endings 11 to 14 are an exception. French goes by the whole
    // part, so 1.5 still takes the singular.
    const std::vector<Case> cases = {
        {AppLocale::ru, 0, ""},
        {AppLocale::ru, 1, "1 день"},
        {AppLocale::ru, 2, "2 дня"},
        {AppLocale::ru, 5, "5 дней"},
        {AppLocale::ru, 11, "11 дней"},
        {AppLocale::ru, 21, "21 день"},
        {AppLocale::ru, 22, "22 дня"},
        {AppLocale::ru, 112, "112 дней"},
        {AppLocale::ru, 1.5, "1.5 дня"},
        // Arabic gives two, few and many forms, but its rule never picks them.
        {AppLocale::ar, 0, ""},
        {AppLocale::ar, 1, "يوم واحد"},
        {AppLocale::ar, 2, "2 يوم"},
        {AppLocale::ar, 5, "5 يوم"},
        {AppLocale::ar, 11, "11 يوم"},
        // French: a million is "many", which the table does not give.
        {AppLocale::fr, 0, ""},
        {AppLocale::fr, 1, "1 jour"},
        {AppLocale::fr, 1.5, "1.5 jour"},
        {AppLocale::fr, 2, "2 jours"},
        {AppLocale::fr, 1000000, "1000000 jours"},
        {AppLocale::es, 1, "1 día"},
        {AppLocale::es, 2, "2 días"},
        {AppLocale::ptBr, 1, "1 dia"},
        {AppLocale::ptBr, 3, "3 dias"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.toString().toStdString() + " " + std::to_string(c.n));
        const auto t = build(c.locale);
        EXPECT_EQ(t->common().interval().day(c.n), QString::fromUtf8(c.day));
        EXPECT_EQ(functionOf((*t)["common.interval.day"]).text({{"n", c.n}}), QString::fromUtf8(c.day));
    }
    // Zero gives an empty text for both units in each further locale, not only in those with a
    // zero row above.
    for (const auto locale : furtherLocales()) {
        const auto t = build(locale);
        EXPECT_EQ(t->common().interval().day(0), "") << locale.toString().toStdString();
        EXPECT_EQ(t->common().interval().hour(0), "") << locale.toString().toStdString();
    }
}

TEST(FurtherLocales, ComposedTextsAreBuiltFromTheLocalesOwnParts) {
    const Translations english;
    for (const auto locale : furtherLocales()) {
        SCOPED_TRACE(locale.toString().toStdString());
        const auto t = build(locale);
        const auto& rule = t->pages().settings().routing().routeRule().rule();
        // Each hint is paired with the example it must end in, both read from the same root, so a
        // hint that took its example from another locale would fail wherever the examples differ.
        const std::vector<std::pair<QString, QString>> hints = {
            {rule.validUrl(), rule.validUrlEx()},
            {rule.validProcessName(), rule.validProcessNameEx()},
            {rule.validProcessPath(), rule.validProcessPathEx()},
            {rule.validPortRange(), rule.validPortRangeEx()},
            {rule.validIpCidr(), rule.validIpCidrEx()},
            {rule.validDomain(), rule.validDomainEx()},
            {rule.validDomainSuffix(), rule.validDomainSuffixEx()},
        };
        for (const auto& [hint, example] : hints) {
            EXPECT_TRUE(hint.endsWith(u'\n' + example)) << hint.toStdString();
            // The 1 is the line break. With an example of 9 characters the hint needs at least 11,
            // so a hint made of nothing but the break and the example fails.
            EXPECT_GT(hint.size(), example.size() + 1) << hint.toStdString();
        }
        EXPECT_TRUE(t->dialogs().newVersion().msg().contains(t->common().appTitle()));
        // Containing the title is not enough, since the English message could contain it too; the
        // message must also differ from the English one.
        EXPECT_NE(t->dialogs().newVersion().msg(), english.dialogs().newVersion().msg());
    }
}

// The joiner is invisible in most editors, so its presence is checked first and the remaining
// letters are then compared with a spelling that has none. The removal works on copies, because
// remove() changes the string in place.
TEST(FurtherLocales, PersianKeepsTheZeroWidthNonJoinerInsideWords) {
    const QChar zwnj(0x200C);
    const auto t = build(AppLocale::fa);
    const auto system = t->pages().settings().general().themeModes().system();
    const auto clipboard = t->common().addToClipboard();
    EXPECT_TRUE(system.contains(zwnj));
    EXPECT_TRUE(clipboard.contains(zwnj));
    EXPECT_EQ(QString(system).remove(zwnj), QString::fromUtf8("پیشفرض سیستم"));
    EXPECT_EQ(QString(clipboard).remove(zwnj), QString::fromUtf8("افزودن به کلیپبورد"));
}

// Needs a process in which no earlier test has loaded a further locale's table, because
// LocaleTables::instance() is shared by all tests in it. The order inside matters as well: the
// checks for unloaded tables must come before the first build.
TEST(FurtherLocales, ATableIsLoadedOnlyWhenItsLocaleIsChosen) {
    auto& tables = LocaleTables::instance();
    const Translations english;
    (void)english.pages().settings().general().locale();
    for (const auto locale : furtherLocales()) EXPECT_FALSE(tables.isLoaded(locale)) << locale.toString().toStdString();
    // Constructing a locale's root directly does not load its table but throws when the table is
    // not there. Loading is the work of build() or table().
    EXPECT_THROW(TranslationsRu{}, CatalogueError);

    const auto russian = build(AppLocale::ru);
    EXPECT_EQ(russian->locale(), AppLocale::ru);
    for (const auto locale : furtherLocales())
        EXPECT_EQ(tables.isLoaded(locale), locale == AppLocale::ru) << locale.toString().toStdString();
    // A second build shares the table but makes a root of its own.
    const auto again = build(AppLocale::ru);
    // Both roots are still held here, so different addresses really mean two objects and not
    // memory used again.
    EXPECT_NE(again.get(), russian.get());
    EXPECT_EQ(tables.loaded(AppLocale::ru), tables.table(AppLocale::ru));
}

// Compares addresses, not texts: repeated calls on one root must return the same namespace object,
// so references to it can be kept, while a second root of the same locale has its own.
TEST(FurtherLocales, NamespacesAreMadeOnceAndKeptPerRoot) {
    const auto t = build(AppLocale::zhTw);
    EXPECT_EQ(&t->pages(), &t->pages());
    EXPECT_EQ(&t->pages().settings().general(), &t->pages().settings().general());
    const auto other = build(AppLocale::zhTw);
    EXPECT_NE(&other->pages(), &t->pages());
}

// Whether the object is of exactly this class, not a base or a further derivation.
template <class Expected, class Object>
bool isExactly(const Object& object) {
    // Compares the dynamic type, which typeid gives only for a class with virtual functions. A
    // dynamic_cast would not do, since it also accepts classes derived further.
    return typeid(object) == typeid(Expected);
}

TEST(FurtherLocales, EachRootHandsOutItsLocalesOwnNamespaceClasses) {
    const auto ru = build(AppLocale::ru);
    // The root comes back as a pointer to Translations, so only its dynamic type can show that
    // build() made the locale's own class.
    ASSERT_TRUE(isExactly<TranslationsRu>(*ru));
    const auto& general = ru->pages().settings().general();
    EXPECT_TRUE((isExactly<TranslationsPagesSettingsGeneralRu>(general)));
    EXPECT_EQ(&general, &ru->pages().settings().general());
    EXPECT_EQ(general.locale(), textOf(ru->lookup(u"pages.settings.general.locale")));
    EXPECT_NE(general.locale(), Translations().pages().settings().general().locale());
    EXPECT_TRUE((isExactly<TranslationsPagesSettingsGeneralThemeModesRu>(general.themeModes())));
    EXPECT_TRUE(isExactly<TranslationsCommonRu>(ru->common()));
    EXPECT_TRUE(isExactly<TranslationsIntroRu>(ru->intro()));
    EXPECT_TRUE(isExactly<TranslationsDialogsRu>(ru->dialogs()));
    EXPECT_TRUE(isExactly<TranslationsConnectionRu>(ru->connection()));
    EXPECT_TRUE(isExactly<TranslationsErrorsWarpRu>(ru->errors().warp()));

    const auto zhCn = build(AppLocale::zhCn);
    const auto& warpLicense = zhCn->dialogs().warpLicense();
    EXPECT_TRUE(isExactly<TranslationsDialogsWarpLicenseZhCn>(warpLicense));
    EXPECT_EQ(&warpLicense, &zhCn->dialogs().warpLicense());
    // The root is a temporary that lives until the check has been evaluated; keeping a reference
    // to its namespace beyond this line would leave it dangling.
    EXPECT_TRUE(isExactly<TranslationsPagesSettingsGeneralPtBr>(build(AppLocale::ptBr)->pages().settings().general()));

    // Typed from the locale's root, the path keeps the locale's classes.
    LocaleTables::instance().table(AppLocale::ru);
    // The direct constructor works here because the line above made sure that the table is loaded.
    const TranslationsRu typed;
    // The declared type is the point: this compiles only if the accessors of TranslationsRu
    // themselves return the locale's classes, with no cast needed.
    const TranslationsPagesSettingsGeneralRu& same = typed.pages().settings().general();
    EXPECT_EQ(&same, &typed.pages().settings().general());
}

// The type of a member pointer names the class that declares the member, not the one it was
// reached through. The checks on fallback and own accessors are thus settled when the test is
// compiled, before any table is loaded.
TEST(FurtherLocales, WhatALocaleLacksStaysWithTheEnglishAccessor) {
    // An accessor a locale class does not declare is the English class's own.
    static_assert(std::is_same_v<decltype(&TranslationsPagesProxiesSortOptionsRu::usage),
                                 QString (TranslationsPagesProxiesSortOptionsEn::*)() const>);
    static_assert(std::is_same_v<decltype(&TranslationsDialogsProxyInfoZhCn::download),
                                 QString (TranslationsDialogsProxyInfoEn::*)() const>);
    // The counterpart in the same class: delay is declared by the Russian class itself, so its
    // pointer type names that class.
    static_assert(std::is_same_v<decltype(&TranslationsPagesProxiesSortOptionsRu::delay),
                                 QString (TranslationsPagesProxiesSortOptionsRu::*)() const>);
    // Covers an accessor with a parameter, whose signature must stay the same in the locale's
    // class.
    static_assert(std::is_same_v<decltype(&TranslationsPagesProxiesDelayFa::result),
                                 QString (TranslationsPagesProxiesDelayFa::*)(int) const>);

    const auto ru = build(AppLocale::ru);
    const auto& sortOptions = ru->pages().proxies().sortOptions();
    // The namespace object is the Russian one even though usage() comes from its English base, so
    // a single object gives both the fallback and the locale's own texts.
    EXPECT_TRUE(isExactly<TranslationsPagesProxiesSortOptionsRu>(sortOptions));
    EXPECT_EQ(sortOptions.usage(), "By usage");
    EXPECT_EQ(sortOptions.unsorted(), textOf(ru->lookup(u"pages.proxies.sortOptions.unsorted")));
}

}  // namespace
}  // namespace quillon
