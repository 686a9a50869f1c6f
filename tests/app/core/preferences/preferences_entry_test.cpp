/*
 * Follows single preferences between their typed value and the stored one: defaults, validation,
 * conversion and the log lines each path leaves. The tests put raw values into the memory store
 * and then read them in one of two ways, through a holder from the container, which keeps its own
 * state, or through a bare PreferencesEntry, which looks into the store on every read. Log lines
 * are mostly compared whole, so a changed wording in the entry's messages fails here too.
 */
#include "core/preferences/general_preferences.hpp"
#include "gen/translations.hpp"
#include "preferences_fixture.hpp"

namespace quillon {
namespace {

using platform::StoredValue;

class PreferencesEntryTest : public test::PreferencesFixture {
protected:
    // Resolves the accessor's preference against the container and binds it to the fixture's
    // store. The entry bypasses the holder, so it shows what is stored and not what the holder
    // remembers.
    template <class T, class S>
    PreferencesEntry<T, S> entry(const PreferenceAccessor<T, S>& accessor) {
        return PreferencesEntry<T, S>(store, accessor.preference().resolved(container));
    }
    // For a preference built inside a test: it is bound to the store as given, without asking the
    // container.
    template <class T, class S>
    PreferencesEntry<T, S> entry(Preference<T, S> preference) {
        return PreferencesEntry<T, S>(store, std::move(preference));
    }
};

TEST_F(PreferencesEntryTest, NeverWrittenKeysReadTheirDefaults) {
    EXPECT_FALSE(Preferences::introCompleted().get(container).state());
    EXPECT_EQ(Preferences::actionAtClosing().get(container).state(), ActionsAtClosing::ask);
    EXPECT_EQ(Preferences::windowPosition().get(container).state(), std::nullopt);
    EXPECT_EQ(Preferences::windowSize().get(container).state(), QSizeF(868, 668));
    EXPECT_EQ(Preferences::windowSize().get(container).describeState(), "Size(868.0, 668.0)");
    EXPECT_EQ(Preferences::actionAtClosing().get(container).describeState(), "ask");
    EXPECT_TRUE(logs.lines(LoggerLevel::warning).isEmpty());
}

TEST_F(PreferencesEntryTest, ValueOfAnotherKindReadsAsDefaultUntilAnUpdateRepairsIt) {
    // The odd value has to be stored before the holder is made, because a holder reads the store
    // once, at its creation.
    put("intro_completed", QStringLiteral("yes"));
    auto& holder = Preferences::introCompleted().get(container);
    EXPECT_FALSE(holder.state());
    EXPECT_EQ(logs.lines(LoggerLevel::warning),
              QStringList{"PreferencesEntry: error getting preference[intro_completed]: stored "
                          "value is a String, not a bool"});

    test::await(holder.update(true));
    EXPECT_TRUE(holder.state());
    EXPECT_EQ(stored("intro_completed"), StoredValue(true));
    // A fresh entry goes back to the store, so this shows that the repaired value can be read
    // again and is not merely the holder's state.
    EXPECT_TRUE(entry(Preferences::introCompleted()).read());
}

TEST_F(PreferencesEntryTest, ValidatorGuardsBothReadsAndWrites) {
    const auto port = PreferencesNotifier<int>::create(
        {.key = "port", .defaultValue = 2334, .validator = [](const int& p) {
             return p > 0 && p < 65536;
         }});
    // 70000 is above the validator's 65535, so reading gives the default 2334 while the store
    // keeps the refused number.
    put("port", qint64(70000));
    auto& holder = port.get(container);
    EXPECT_EQ(holder.state(), 2334);
    EXPECT_TRUE(logs.lines(LoggerLevel::warning).isEmpty());  // a refused stored value is no error

    int published = 0;
    QObject::connect(&holder, &Holder::changed, [&] { ++published; });
    // -1 fails p > 0. The state stays at 2334, no change is signalled, and the store still has
    // 70000: a refused update does not replace a bad stored value either.
    test::await(holder.update(-1));
    EXPECT_EQ(holder.state(), 2334);
    EXPECT_EQ(published, 0);
    EXPECT_EQ(stored("port"), StoredValue(qint64(70000)));
    EXPECT_EQ(logs.lines(LoggerLevel::warning),
              QStringList{"PreferencesEntry: invalid value [-1] for preference [port](int)"});

    test::await(holder.update(8080));
    EXPECT_EQ(holder.state(), 8080);
    EXPECT_EQ(published, 1);
    // An int is kept as a qint64, the integer kind of the store, so the comparison needs that
    // type.
    EXPECT_EQ(stored("port"), StoredValue(qint64(8080)));
}

TEST_F(PreferencesEntryTest, ListOfTextsIsOneTextSplitAtSemicolons) {
    auto list = entry(Preference<QStringList>{.key = "domains", .defaultValue = {"default"}});
    EXPECT_EQ(list.read(), QStringList{"default"});
    // Two semicolons in a row give an empty element between them; the split does not skip it, and
    // the write below puts it back.
    put("domains", QStringLiteral("a;b;;c"));
    EXPECT_EQ(list.read(), (QStringList{"a", "b", "", "c"}));
    put("domains", QString());
    EXPECT_EQ(list.read(), QStringList{""});

    EXPECT_TRUE(test::await(list.write({"a", "b", "", "c"})));
    EXPECT_EQ(stored("domains"), StoredValue(QStringLiteral("a;b;;c")));
    EXPECT_TRUE(
        logs.lines(LoggerLevel::debug)
            .contains(
                "PreferencesEntry: updating preference [domains](List<String>) to [[a, b, , c]]"));
}

TEST_F(PreferencesEntryTest, WindowGeometryTexts) {
    struct Case {
        QString stored;
        std::optional<QPointF> position;
    };
    // A position needs two numbers with a comma between them. Spaces and exponents are accepted,
    // so " -4 , 1e2" gives -4 and 100, and a third part is ignored. A part that is missing, not a
    // number or nan gives no position at all.
    const std::vector<Case> cases = {
        {"12.5,3", QPointF(12.5, 3)},    {"12.5,3,7", QPointF(12.5, 3)},
        {" -4 , 1e2", QPointF(-4, 100)}, {"12.5", std::nullopt},
        {"x,3", std::nullopt},           {"3,", std::nullopt},
        {"nan,3", std::nullopt},         {"", std::nullopt},
    };
    auto position = entry(Preferences::windowPosition());
    for (const auto& c : cases) {
        put("window_position", c.stored);
        EXPECT_EQ(position.read(), c.position) << c.stored.toStdString();
    }

    EXPECT_TRUE(test::await(position.write(QPointF(868, 0.1 + 0.2))));
    // The text is compared exactly because QPointF's equality is approximate: had 0.1 + 0.2 been
    // stored as 0.3, the read below would still pass.
    EXPECT_EQ(stored("window_position"), StoredValue(QStringLiteral("868.0,0.30000000000000004")));
    EXPECT_EQ(position.read(), QPointF(868, 0.1 + 0.2));

    auto size = entry(Preferences::windowSize());
    EXPECT_TRUE(test::await(size.write(QSizeF(1024.5, 3))));
    EXPECT_EQ(stored("window_size"), StoredValue(QStringLiteral("1024.5,3.0")));
    // A size of no width or height is stored as given, and read as unset:
    // it can't be restored.
    EXPECT_TRUE(test::await(size.write(QSizeF(0.1, -3))));
    EXPECT_EQ(stored("window_size"), StoredValue(QStringLiteral("0.1,-3.0")));
    EXPECT_EQ(size.read(), QSizeF(868, 668));
    // A text without numbers, a negative side, a zero side and an infinite one all end at the
    // default size.
    for (const char* unreadable : {"wide,tall", "1024.5,-3.0", "0.0,668.0", "inf,668.0"}) {
        put("window_size", QString::fromLatin1(unreadable));
        EXPECT_EQ(size.read(), QSizeF(868, 668)) << unreadable;
    }
}

TEST_F(PreferencesEntryTest, WritingNoPositionFailsAndKeepsTheStoredOne) {
    put("window_position", QStringLiteral("1.0,2.0"));
    auto& holder = Preferences::windowPosition().get(container);
    // An empty optional has no text form. The update therefore ends in a warning; it does not
    // erase the key, and the holder keeps its earlier point.
    test::await(holder.update(std::nullopt));
    EXPECT_EQ(holder.state(), QPointF(1, 2));
    EXPECT_EQ(stored("window_position"), StoredValue(QStringLiteral("1.0,2.0")));
    // The attempt is logged before the conversion is tried, so a failing update leaves this debug
    // line as well as the warning.
    EXPECT_EQ(
        logs.lines(LoggerLevel::debug),
        QStringList{"PreferencesEntry: updating preference [window_position](QPointF?) to [null]"});
    EXPECT_EQ(
        logs.lines(LoggerLevel::warning),
        QStringList{"PreferencesEntry: error updating preference[window_position]: Invalid Type"});
}

TEST_F(PreferencesEntryTest, ActionAtClosingIsStoredByName) {
    auto action = entry(Preferences::actionAtClosing());
    EXPECT_TRUE(test::await(action.write(ActionsAtClosing::hide)));
    EXPECT_EQ(stored("action_at_close"), StoredValue(QStringLiteral("hide")));
    EXPECT_EQ(action.read(), ActionsAtClosing::hide);
    // Names match exactly, including their case: "Hide" is not "hide", and an unknown name reads
    // as the default, ask.
    for (const char* other : {"close", "Hide", ""}) {
        put("action_at_close", QString::fromLatin1(other));
        EXPECT_EQ(action.read(), ActionsAtClosing::ask) << other;
    }
    // A bool where a text is expected falls back to the default in the same way.
    put("action_at_close", true);
    EXPECT_EQ(action.read(), ActionsAtClosing::ask);
}

TEST(ActionsAtClosing, PresentsCatalogueTexts) {
    const Translations en;
    EXPECT_EQ(present(ActionsAtClosing::ask, en), "Ask each time");
    EXPECT_EQ(present(ActionsAtClosing::hide, en), "Hide");
    EXPECT_EQ(present(ActionsAtClosing::exit, en), "Exit");
}

TEST_F(PreferencesEntryTest, ValueWithoutStoredKindIsAnInvalidType) {
    // This preference has no mapFrom or mapTo, and an enum has no stored kind of its own. The
    // write answers false and the key stays absent.
    auto action =
        entry(Preference<ActionsAtClosing>{.key = "raw", .defaultValue = ActionsAtClosing::exit});
    EXPECT_FALSE(test::await(action.write(ActionsAtClosing::hide)));
    EXPECT_FALSE(stored("raw"));
    EXPECT_EQ(logs.lines(LoggerLevel::warning),
              QStringList{"PreferencesEntry: error updating preference[raw]: Invalid Type"});
}

TEST_F(PreferencesEntryTest, ThrowingConversionsNeverEscape) {
    // Both conversions throw, so reading and writing each have to catch: read answers the default
    // 7 and write answers false.
    auto broken = entry(Preference<int, QString>{
        .key = "broken",
        .defaultValue = 7,
        .mapFrom = [](const QString&) -> int { throw std::runtime_error("cannot read"); },
        .mapTo = [](const int&) -> std::optional<QString> {
            throw std::runtime_error("cannot write");
        },
    });
    put("broken", QStringLiteral("x"));
    EXPECT_EQ(broken.read(), 7);
    EXPECT_FALSE(test::await(broken.write(1)));
    EXPECT_EQ(logs.lines(LoggerLevel::warning),
              (QStringList{"PreferencesEntry: error getting preference[broken]: cannot read",
                           "PreferencesEntry: error updating preference[broken]: cannot write"}));
    const auto records = logs.records();
    // The exception travels in the record beside the message. The ASSERT ends the test before the
    // dereference below if it is absent.
    ASSERT_TRUE(records.back().error);
    EXPECT_EQ(records.back().error->toString(), "cannot write");
}

TEST_F(PreferencesEntryTest, SecretsNeverReachTheLog) {
    const QString secret = QStringLiteral("token-4711");
    const auto token = PreferencesNotifier<QString>::create(
        {.key = "access_token",
         .validator = [](const QString& t) { return !t.contains(' '); },
         .sensitive = true});
    // The conversion puts the stored text into its exception, which is the way a secret could
    // reach the log through an error and not through a value.
    auto withConversion = entry(
        Preference<int, QString>{.key = "licence",
                                 .mapFrom = [](const QString& s) -> int {
                                     throw std::runtime_error(("bad licence " + s).toStdString());
                                 },
                                 .sensitive = true});

    auto& holder = token.get(container);
    test::await(holder.update(secret));
    // The added space fails the validator, which leads to the invalid-value message; the state
    // stays at the first secret.
    test::await(holder.update(secret + " x"));
    put("licence", secret);
    withConversion.read();

    EXPECT_EQ(holder.state(), secret);
    EXPECT_EQ(stored("access_token"), StoredValue(secret));
    EXPECT_TRUE(holder.carriesSecrets());
    EXPECT_FALSE(holder.describeState().contains(secret));
    // There are two debug lines because the attempt is logged before validation, so the refused
    // update announces itself as well.
    EXPECT_EQ(
        logs.lines(),
        (QStringList{
            "Debug PreferencesEntry: updating preference [access_token](String) to [redacted]",
            "Debug PreferencesEntry: updating preference [access_token](String) to [redacted]",
            "Warning PreferencesEntry: invalid value [redacted] for preference "
            "[access_token](String)",
            "Warning PreferencesEntry: error getting preference[licence]: [redacted]"}));
    // A sensitive preference must not attach the exception either, since its text would carry the
    // secret past the redacted message.
    for (const auto& r : logs.records()) EXPECT_FALSE(r.error) << r.message.toStdString();
}

}  // namespace
}  // namespace quillon
