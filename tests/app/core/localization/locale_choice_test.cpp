// The locale list, the device locale match, the stored choice and the
// catalogue that follows it.
#include "core/localization/app_locale_utils.hpp"
#include "core/localization/app_locale_x.hpp"
#include "core/localization/locale_preferences.hpp"
#include "core/localization/locale_tables.hpp"
#include "core/localization/translations_notifier.hpp"
#include "core/preferences/preferences_store.hpp"
#include "gen/translations.hpp"
#include "key_value_store/memory_key_value_store.hpp"
#include "support/support.hpp"
#include "app/core/preferences/log_capture.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace quillon {
namespace {

// A locale has three text forms that must not be mixed up: "ptBr" from name(), "pt_BR" from
// platformLocale() and "AppLocale.ptBr" from toString(). byName() reads back only the first, so
// "zhCn" finds a value and "zh_CN" finds nothing.
TEST(AppLocale, FormsOfAValue) {
    const AppLocale ptBr = AppLocale::ptBr;
    EXPECT_EQ(ptBr.name(), "ptBr");
    EXPECT_EQ(ptBr.platformLocale(), "pt_BR");
    EXPECT_EQ(ptBr.toString(), "AppLocale.ptBr");
    EXPECT_EQ(AppLocale(AppLocale::zhTw).platformLocale(), "zh_TW");
    // A locale with no country gives an empty optional here, not an empty string.
    EXPECT_EQ(AppLocale(AppLocale::fa).countryCode(), std::nullopt);
    EXPECT_EQ(AppLocale::byName(u"zhCn"), AppLocale(AppLocale::zhCn));
    EXPECT_EQ(AppLocale::byName(u"zh_CN"), std::nullopt);

    QStringList platform;
    // The comparison covers order as well as content, so a locale added to the list has to be
    // added at the same place here.
    for (const auto& l : AppLocaleUtils::supportedLocales()) platform << l.toString();
    EXPECT_EQ(platform, QStringList({"en", "ar", "es", "fa", "fr", "id", "pt_BR", "ru", "tr", "zh_CN", "zh_TW"}));
}

TEST(AppLocale, NamesAndFonts) {
    EXPECT_EQ(AppLocaleX::localeName(AppLocale::es), "Spanish");
    EXPECT_EQ(AppLocaleX::localeName(AppLocale::ptBr), "Portuguese (Brazil)");
    EXPECT_EQ(AppLocaleX::localeName(AppLocale::zhTw), QString::fromUtf8("中文 (台湾)"));
    EXPECT_EQ(AppLocaleX::localeName(AppLocale::ru), QString::fromUtf8("Русский"));
    // The text overload wants the full name of a value. "pt" is only the language part of ptBr, so
    // it gets the placeholder instead of an error.
    EXPECT_EQ(AppLocaleX::localeName(u"pt"), "Unknown");
    EXPECT_EQ(AppLocaleX::preferredFontFamily(AppLocale::fa), "Shabnam");
    // Arabic is written right to left like Persian yet keeps Manrope, so the font depends on the
    // locale and not on its direction.
    EXPECT_EQ(AppLocaleX::preferredFontFamily(AppLocale::ar), "Manrope");
}

// The rows fix an order of matching: language with country, then language alone, then country
// alone, then English. So zh with TW gives zhTw, zh with HK drops to the first Chinese entry,
// zhCn, and de with BR reaches ptBr through the country. A script does not steer the result: zh
// with Hant and no country is still zhCn. Letter case is ignored, as FA with ir shows, and "in",
// the older code for Indonesian, has to reach id by language because id carries no country.
TEST(AppLocaleUtils, DeviceLocaleMatch) {
    struct Case {
        PlatformLocale device;
        AppLocale expected;
    };
    const std::vector<Case> cases = {
        {{"pt", "", "BR"}, AppLocale::ptBr},
        {{"pt", "", "PT"}, AppLocale::ptBr},
        {{"pt", "", ""}, AppLocale::ptBr},
        {{"zh", "", "HK"}, AppLocale::zhCn},
        {{"zh", "", "TW"}, AppLocale::zhTw},
        {{"zh", "Hant", "TW"}, AppLocale::zhTw},
        {{"zh", "Hant", ""}, AppLocale::zhCn},
        {{"zh", "", ""}, AppLocale::zhCn},
        {{"en", "", "US"}, AppLocale::en},
        {{"en", "", ""}, AppLocale::en},
        {{"de", "", "BR"}, AppLocale::ptBr},
        {{"de", "", "CN"}, AppLocale::zhCn},
        {{"de", "", "DE"}, AppLocale::en},
        {{"de", "", ""}, AppLocale::en},
        {{"iw", "", "IL"}, AppLocale::en},
        {{"iw", "", "BR"}, AppLocale::ptBr},
        {{"in", "", "ID"}, AppLocale::id},
        {{"FA", "", "ir"}, AppLocale::fa},
        {{"sr", "Latn", "RS"}, AppLocale::en},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppLocaleUtils::findDeviceLocale(c.device), c.expected) << c.device.toString().toStdString();

    // The overload without an argument asks the function given to the constructor, which is how
    // the fixture below plays a device of its choice.
    const AppLocaleUtils utils([] { return PlatformLocale{"ru", "", "RU"}; });
    EXPECT_EQ(utils.findDeviceLocale(), AppLocale::ru);
}

// The encoding after the dot is dropped, and a modifier counts only when it names a script:
// "@latin" becomes Latn, "@euro" vanishes. A script already in the name wins over the modifier, so
// "uz_Cyrl@latin" stays Cyrl. Names that do not split cleanly into language, script and country
// give nothing, and so do "C" and "POSIX", which name no language.
TEST(AppLocaleUtils, PosixLocaleNames) {
    const std::vector<std::pair<const char*, std::optional<PlatformLocale>>> cases = {
        {"de_BR.UTF-8", PlatformLocale{"de", "", "BR"}},
        {"pt", PlatformLocale{"pt", "", ""}},
        {"zh_TW.Big5", PlatformLocale{"zh", "", "TW"}},
        {"sr_RS@latin", PlatformLocale{"sr", "Latn", "RS"}},
        {"de_DE@euro", PlatformLocale{"de", "", "DE"}},
        {"es_419.UTF-8", PlatformLocale{"es", "", "419"}},
        {"sr-Latn-RS", PlatformLocale{"sr", "Latn", "RS"}},
        {"uz_Cyrl@latin", PlatformLocale{"uz", "Cyrl", ""}},
        {"EN_us", PlatformLocale{"en", "", "US"}},
        {"de__DE", std::nullopt},
        {"deDE", std::nullopt},
        {"en_US_POSIX", std::nullopt},
        {"de_DE_", std::nullopt},
        {"C", std::nullopt},
        {"C.UTF-8", std::nullopt},
        {"POSIX", std::nullopt},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(AppLocaleUtils::parsePosixLocale(QString::fromLatin1(name)), expected) << name;
}

// A container whose settings live in memory and whose device speaks `device`.
class LocaleChoice : public ::testing::Test {
protected:
    // The order matters: the table directory is set and the Persian table written before a
    // container exists that could load a catalogue. Persian is the one locale given a table here,
    // which the test with Arabic relies on.
    void SetUp() override {
        LocaleTables::instance().setDirectory(m_tables.path());
        writeTable("fa.json", R"({"pages": {"settings": {"general": {"locale": "زبان"}}}})");
        open();
    }
    // LocaleTables is one instance for the whole process, so the directory has to be put back or
    // later tests would look in a deleted temporary folder.
    void TearDown() override { LocaleTables::instance().setDirectory(QStringLiteral(":/locales")); }

    // Builds a new container over the same m_store, so whatever was stored before survives, as it
    // would over a restart. The default device, German in Germany, matches no locale by language
    // or country and therefore yields English.
    void open(PlatformLocale device = {"de", "", "DE"}) {
        // Replacing the container destroys the previous one, so references obtained from it must
        // not be used after this call.
        m_container = std::make_unique<Container>(Environment::dev);
        m_container->overrideWith<PreferencesStore>([this](Container& c) { return PreferencesStore::opened(c, m_store); });
        // The device is copied into both lambdas because they can run after open() has returned
        // and its parameter is gone.
        m_container->overrideWith<LocalePreferences>([device](Container& c) {
            return std::make_unique<LocalePreferences>(c, AppLocaleUtils([device] { return device; }));
        });
        // The store opens asynchronously and has to be ready before a test reads the choice. A
        // failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(test::await(m_container->get<PreferencesStore>().future()).has_value());
    }

    void writeTable(const QString& name, const QByteArray& json) {
        QFile file(QDir(m_tables.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }

    AppLocale chosen() { return m_container->get<LocalePreferences>().state(); }

    QTemporaryDir m_tables;
    // Declared before the container, so it is destroyed after it, and kept in the fixture so that
    // successive containers share it.
    std::shared_ptr<platform::MemoryKeyValueStore> m_store = std::make_shared<platform::MemoryKeyValueStore>();
    std::unique_ptr<Container> m_container;
};

TEST_F(LocaleChoice, NothingStoredTakesTheDeviceLocaleAndWritesNothing) {
    // SetUp has already opened a container with the German device, and this call replaces it.
    open({"pt", "", "PT"});
    EXPECT_EQ(chosen(), AppLocale::ptBr);
    // A choice taken from the device is not saved, so an empty store keeps meaning that nobody has
    // chosen.
    EXPECT_TRUE(m_store->keys().isEmpty());
}

// "zh" is not the name of a value but is accepted quietly as zhCn. "pt_BR" is the platform form,
// not the name, so it logs an error and falls back to the device locale, here English. An empty
// stored text is treated the same way, unlike a missing one.
TEST_F(LocaleChoice, StoredNames) {
    struct Case {
        const char* stored;
        AppLocale expected;
        bool logsError;
    };
    const std::vector<Case> cases = {
        {"zh", AppLocale::zhCn, false},
        {"ptBr", AppLocale::ptBr, false},
        {"fa", AppLocale::fa, false},
        {"pt_BR", AppLocale::en, true},
        {"", AppLocale::en, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Made inside the loop so that the errors of one row are not counted in the next.
        test::LogCapture logs;
        test::await(m_store->set("locale", QString::fromUtf8(c.stored)));
        open();
        EXPECT_EQ(chosen(), c.expected);
        const QStringList expectedErrors =
            c.logsError ? QStringList{QStringLiteral("LocalePreferences: error setting locale: [%1]").arg(c.stored)}
                        : QStringList{};
        EXPECT_EQ(logs.lines(LoggerLevel::error), expectedErrors);
        // Reading does not rewrite the store: "zh" stays "zh", and an unusable value is left as it
        // was.
        EXPECT_EQ(m_store->get("locale"), platform::StoredValue(QString::fromUtf8(c.stored)));
    }
}

TEST_F(LocaleChoice, CatalogueFollowsTheChoice) {
    auto& catalogue = m_container->get<TranslationsNotifier>();
    auto first = test::await(catalogue.future());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ((*first)->locale(), AppLocale::en);

    auto& preferences = m_container->get<LocalePreferences>();
    // The result is kept unawaited on purpose: the next lines show that state() changes at once,
    // before the write has finished.
    auto change = preferences.changeLocale(AppLocale::fa);
    EXPECT_EQ(preferences.state(), AppLocale::fa);
    EXPECT_EQ(AppLocaleX::preferredFontFamily(preferences.state()), "Shabnam");
    // The write has to be complete before the stored value is checked below.
    test::await(std::move(change));

    // The future is asked for again after the change, since the one awaited earlier delivered the
    // English catalogue.
    const auto persian = test::await(catalogue.future());
    ASSERT_TRUE(persian.has_value()) << persian.error().toString().toStdString();
    EXPECT_EQ((*persian)->locale(), AppLocale::fa);
    EXPECT_EQ((*persian)->pages().settings().general().locale(), QString::fromUtf8("زبان"));
    EXPECT_EQ(m_store->get("locale"), platform::StoredValue(QStringLiteral("fa")));

    // The references `catalogue` and `preferences` belong to the container replaced here, so the
    // check below goes through chosen().
    open();  // a restart
    EXPECT_EQ(chosen(), AppLocale::fa);
}

// SetUp writes no Arabic table. The missing table surfaces as an error in the future instead of a
// silent return to English.
TEST_F(LocaleChoice, ALocaleWithoutATableFailsTheCatalogue) {
    auto& catalogue = m_container->get<TranslationsNotifier>();
    test::await(m_container->get<LocalePreferences>().changeLocale(AppLocale::ar));
    EXPECT_FALSE(test::await(catalogue.future()).has_value());
}

TEST_F(LocaleChoice, FailedWriteKeepsTheNewChoice) {
    test::LogCapture logs;
    // The failure is switched on after SetUp, so only the write made by changeLocale() is hit. The
    // choice still moves to Persian for this session, nothing reaches the store, and the log gets
    // a warning, not an error.
    m_store->setFailWrites(true);
    auto& preferences = m_container->get<LocalePreferences>();
    test::await(preferences.changeLocale(AppLocale::fa));
    EXPECT_EQ(preferences.state(), AppLocale::fa);
    EXPECT_FALSE(m_store->get("locale").has_value());
    EXPECT_EQ(logs.lines(LoggerLevel::warning), QStringList({"LocalePreferences: could not store locale [fa]"}));
}

TEST_F(LocaleChoice, ReadAgainWhenTheStoreIsReopened) {
    auto& preferences = m_container->get<LocalePreferences>();
    EXPECT_EQ(preferences.state(), AppLocale::en);
    // Writes to the store behind the back of LocalePreferences, which learns of it only through
    // the refresh that follows.
    test::await(m_store->set("locale", QStringLiteral("ru")));
    m_container->get<PreferencesStore>().refresh();
    ASSERT_TRUE(test::await(m_container->get<PreferencesStore>().future()).has_value());
    // The same reference now gives the new value, so holders of LocalePreferences need not fetch
    // it again after the store is reopened.
    EXPECT_EQ(preferences.state(), AppLocale::ru);
}

}  // namespace
}  // namespace quillon
