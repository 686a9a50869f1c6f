// The English catalogue: typed access, lookup by key, and the entries that are
// more than a plain text.
#include "gen/translations.hpp"
#include "app/core/localization/entry_values.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using test::BuilderLog;
using test::functionOf;
using test::textOf;

// Reads a plain text through typed access by its index.
struct TypedProbe : Translations {
    using Translations::textAt;
};

// The key list is compared in order with the table, so adding, removing or moving an entry means
// updating the expected list and the count of 446. The second loop then confirms that lookup finds
// each of those keys.
TEST(Translations, EnglishHoldsExactlyTheCatalogueKeysInOrder) {
    const auto keys = test::catalogueKeys();
    ASSERT_EQ(keys.size(), 446);
    QStringList tableKeys;
    for (const auto& entry : Translations::englishTable()->entries()) tableKeys << entry.key();
    EXPECT_EQ(tableKeys, keys);

    const Translations t;
    for (const auto& key : keys) EXPECT_TRUE(t.lookup(key).has_value()) << key.toStdString();
}

// The near misses are deliberate: a namespace instead of a text, a wrong capital, a trailing
// space, a path that goes on past a text. Each must give an empty result and not throw.
TEST(Translations, LookupGivesNothingForWhatIsNotAKey) {
    const Translations t;
    for (const auto* key : {"", "pages.settings", "Common.ok", "common.ok ", "common.nothing",
                            "pages.settings.routing.routeRule.rule.protocol", "common.ok.more"})
        EXPECT_FALSE(t[QString::fromUtf8(key)].has_value()) << key;
}

TEST(Translations, TypedAccessAndLookupAgreeOnEveryText) {
    const TypedProbe t;
    int checked = 0;
    for (const auto& entry : Translations::englishTable()->entries()) {
        // The remaining kinds need arguments before they yield a text, so they cannot be compared
        // this way and are covered further down.
        if (entry.kind() != EntryKind::text && entry.kind() != EntryKind::composed) continue;
        EXPECT_EQ(t.textAt(entry.index()), textOf(t.lookup(entry.key()))) << entry.key().toStdString();
        ++checked;
    }
    // Guards against a loop that passes by checking too little. These 429 plain and composed texts
    // and the 17 entries with arguments listed below add up to the 446 keys.
    EXPECT_EQ(checked, 429);
}

TEST(Translations, TextsTheScreensRelyOn) {
    const Translations t;
    EXPECT_EQ(t.common().appTitle(), "Quillon");
    EXPECT_EQ(t.pages().settings().general().locale(), "Language");
    EXPECT_EQ(t.errors().connection().timeout(), "Connection timeout");
    // The text ends in a space because the version number is appended directly to it.
    EXPECT_EQ(t.dialogs().newVersion().currentVersion() + "2.1", "Current version: 2.1");
    EXPECT_EQ(t.dialogs().newVersion().newVersion(), "New version: ");
    EXPECT_EQ(t.pages().profiles().msg().invalidUrl(), "Invalid URL");
    EXPECT_EQ(t.pages().profileDetails().form().invalidUrl(), "Invalid URL");
    // Several namespaces have a key called "unexpected" with wordings of their own, so a mix-up
    // between them would show in the lines below.
    EXPECT_EQ(t.errors().unexpected(), "Unexpected error");
    EXPECT_EQ(t.errors().profiles().unexpected(), "Unexpected error");
    EXPECT_EQ(t.errors().connection().unexpected(), "Unexpected connection error");
    EXPECT_EQ(t.errors().connectivity().unexpected(), "Unexpected failure");
    EXPECT_EQ(t.dialogs().noActiveProfile().msg(),
              QString::fromUtf8("Let's get started by adding a connection profile that includes your VPN connection "
                                "details.\n\nDon\u2019t have a VPN server yet? No worries\u2014just follow the tutorial "
                                "below to set one up quickly and for free."));
}

// The final dot belongs to the key: its last segment is empty, and typed access reaches it as
// empty_(). Without the dot the path is only a namespace, which the lookup test above expects to
// give nothing.
TEST(Translations, KeyEndingInADotIsTheEmptySegment) {
    const Translations t;
    EXPECT_EQ(t.pages().settings().routing().routeRule().rule().protocol().empty_(), "All");
    EXPECT_EQ(textOf(t["pages.settings.routing.routeRule.rule.protocol."]), "All");
}

// Compares addresses, not content. Callers may hold a reference to a namespace while the catalogue
// lives, which would break if each call made a new object.
TEST(Translations, NamespacesAreMadeOnceAndKept) {
    const Translations t;
    EXPECT_EQ(&t.pages(), &t.pages());
    EXPECT_EQ(&t.pages().settings().general(), &t.pages().settings().general());
}

TEST(Translations, ComposedTextsJoinTheCurrentTextOfAnotherKey) {
    const Translations t;
    const auto expected = QStringLiteral("A new version of Quillon is available. Would you like to update now?");
    EXPECT_EQ(t.dialogs().newVersion().msg(), expected);
    EXPECT_EQ(textOf(t["dialogs.newVersion.msg"]), expected);

    const auto& rule = t.pages().settings().routing().routeRule().rule();
    // Built from the current text of the neighbouring key, so a changed example does not break
    // this check while a lost reference does.
    EXPECT_EQ(rule.validUrl(), "Valid \"URL\" like\n" + rule.validUrlEx());
    EXPECT_EQ(rule.validPortRange(), "Valid \"Port\" or \"Port Range\" like\n80 or 1-65000");
    EXPECT_EQ(rule.validIpCidr(), "Valid IP CIDR like\n8.8.8.8 or 10.0.0.0/24");
    EXPECT_EQ(rule.validDomainSuffix(), "Valid \"Domain Suffix\" like\n.com or .ir");
}

TEST(Translations, ParameterisedTextsByTypeAndByKey) {
    const Translations t;
    EXPECT_EQ(t.pages().proxies().delay().result(120), "Delay: 120ms");
    EXPECT_EQ(t.pages().profiles().msg().update().failureNamed("Work"), "Failed to update \"Work\"");
    EXPECT_EQ(t.components().subscriptionInfo().remainingTrafficSemanticLabel("2 GB", "10 GB"),
              "2 GB of 10 GB traffic consumed");
    // The accessor is delete_() because delete is a C++ keyword; the key itself keeps the plain
    // segment "delete".
    EXPECT_EQ(t.dialogs().confirmation().routeRule().delete_().msg("Ads"),
              "Are you sure you want to delete the \"Ads\" rule?");

    const auto delay = functionOf(t["pages.proxies.delay.result"]);
    EXPECT_EQ(delay.kind(), TextFunction::Kind::parameterised);
    EXPECT_EQ(delay.text({{"delay", 120}}), t.pages().proxies().delay().result(120));
    EXPECT_EQ(delay.text({{"delay", "n/a"}}), "Delay: n/ams");  // any value goes in by its text form
    // An argument with an unknown name is refused instead of leaving the placeholder unfilled.
    EXPECT_THROW(delay.text({{"latency", 120}}), std::invalid_argument);
    // A parameterised entry yields text only. Asking it for spans is an error, just as asking a
    // rich entry for text is.
    EXPECT_THROW(delay.spans({}), std::invalid_argument);

    const auto label = functionOf(t["components.subscriptionInfo.remainingTrafficSemanticLabel"]);
    // The order of this list is the order of the arguments in typed access: consumed first, then
    // total.
    EXPECT_EQ(label.parameters(), QStringList({"consumed", "total"}));
    // By key the arguments are matched by name, so giving total first changes nothing.
    EXPECT_EQ(label.text({{"total", "10 GB"}, {"consumed", "2 GB"}}), "2 GB of 10 GB traffic consumed");
}

// Lists each entry that takes arguments, with its kind and its parameter names in order. These
// names are what callers by key must use and what tables of other locales are checked against.
TEST(Translations, EveryEntryThatIsMoreThanAText) {
    struct Case {
        const char* key;
        TextFunction::Kind kind;
        QStringList parameters;
    };
    using K = TextFunction::Kind;
    const std::vector<Case> cases = {
        {"common.interval.day", K::plural, {"n"}},
        {"common.interval.hour", K::plural, {"n"}},
        {"intro.termsAndPolicyCaution", K::rich, {"tap"}},
        {"intro.info", K::rich, {"tap_source", "tap_license"}},
        {"pages.proxies.delay.result", K::parameterised, {"delay"}},
        {"pages.profiles.activeProfileName", K::parameterised, {"name"}},
        {"pages.profiles.nonActiveProfileName", K::parameterised, {"name"}},
        {"pages.profiles.freeSubNotFoundForRegion", K::parameterised, {"region"}},
        {"pages.profiles.msg.update.successNamed", K::parameterised, {"name"}},
        {"pages.profiles.msg.update.failureNamed", K::parameterised, {"name"}},
        {"pages.settings.routing.perAppProxy.autoSelection.toast.regionNotFound", K::parameterised, {"region"}},
        {"pages.settings.routing.perAppProxy.autoSelection.dialog.msg", K::parameterised, {"region"}},
        {"components.subscriptionInfo.remainingDuration", K::parameterised, {"duration"}},
        {"components.subscriptionInfo.remainingDurationNew", K::parameterised, {"duration"}},
        {"components.subscriptionInfo.remainingTrafficSemanticLabel", K::parameterised, {"consumed", "total"}},
        {"dialogs.warpLicense.description", K::rich, {"tos", "privacy"}},
        {"dialogs.confirmation.routeRule.delete.msg", K::parameterised, {"rulename"}},
    };
    const Translations t;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto f = functionOf(t[QString::fromUtf8(c.key)]);
        EXPECT_EQ(f.kind(), c.kind);
        EXPECT_EQ(f.parameters(), c.parameters);
    }
    int functions = 0;
    int composed = 0;
    for (const auto& entry : Translations::englishTable()->entries()) {
        // The comparison adds 0 or 1. An entry counts as a function when it is neither a plain nor
        // a composed text.
        functions += entry.kind() != EntryKind::text && entry.kind() != EntryKind::composed;
        composed += entry.kind() == EntryKind::composed;
    }
    // Ties the list to the table: a new entry with arguments fails here until it gets a row above.
    EXPECT_EQ(functions, static_cast<int>(cases.size()));
    EXPECT_EQ(composed, 8);
}

// A count of 0 gives an empty text, since the zero form exists and is empty; a screen can
// therefore show days and hours together without a "0 days" part.
TEST(Translations, PluralsByCount) {
    const Translations t;
    const auto& interval = t.common().interval();
    EXPECT_EQ(interval.day(0), "");
    EXPECT_EQ(interval.day(1), "1 day");
    EXPECT_EQ(interval.day(2), "2 days");
    EXPECT_EQ(interval.hour(0), "");
    EXPECT_EQ(interval.hour(1), "1 hour");
    EXPECT_EQ(interval.hour(36), "36 hours");

    const auto day = functionOf(t["common.interval.day"]);
    EXPECT_EQ(day.text({{"n", 5}}), "5 days");
    EXPECT_EQ(day.text({{"n", 0}}), "");
    // The count picks the form, so it has to be a number. This is stricter than an ordinary
    // parameter, where "n/a" was accepted above.
    EXPECT_THROW(day.text({{"n", "many"}}), std::invalid_argument);
}

TEST(Translations, RichTextsCallEachBuilderOnceInOrder) {
    const Translations t;
    BuilderLog log;
    const auto terms = t.intro().termsAndPolicyCaution(log.builder("tap"));
    // The log writes the name of the builder and the text it was given, so one line proves both
    // which builder ran and what it received.
    EXPECT_EQ(log.calls, QStringList({"tap:Terms and conditions"}));
    ASSERT_EQ(terms.children.size(), 2u);
    EXPECT_EQ(terms.children[0], TextSpan::fixed("By continuing you agree to "));
    EXPECT_EQ(terms.children[1], TextSpan::linked("Terms and conditions", "tap"));

    // The log keeps growing across calls, so it is emptied before the next text is built.
    log.calls.clear();
    const auto warp = t.dialogs().warpLicense().description(log.builder("tos"), log.builder("privacy"));
    // The builders run in the order their links appear in the sentence.
    EXPECT_EQ(log.calls, QStringList({"tos:Terms of service", "privacy:Privacy policy"}));
    // Five parts: text, link, text, link and the closing full stop.
    EXPECT_EQ(warp.children.size(), 5u);
    EXPECT_EQ(warp.toPlainText(),
              "Cloudflare WARP is a free WireGuard VPN provider. By enabling this option you are agreeing to the "
              "Cloudflare WARP's Terms of service and Privacy policy.");

    log.calls.clear();
    const auto info = functionOf(t["intro.info"]);
    // The builders are handed over with the licence first, yet the log below starts with the
    // source link: the order comes from the text, not from the arguments.
    const auto byKey = info.spans({{"tap_license", log.builder("tap_license")}, {"tap_source", log.builder("tap_source")}});
    EXPECT_EQ(log.calls, QStringList({"tap_source:Website", "tap_license:License"}));
    EXPECT_EQ(byKey.toPlainText(), QString::fromUtf8("Crafted with \u2764\ufe0f by Quillon \u2014 Website (License)"));
    // A missing builder is refused as a whole, because a link could not be made without it.
    EXPECT_THROW(info.spans({{"tap_source", log.builder("x")}}), std::invalid_argument);
    EXPECT_THROW(info.text({}), std::invalid_argument);
}

}  // namespace
}  // namespace quillon
