// Profile records, the user override, profile failures, and the mapping
// between profiles and rows.
#include "core/db/sqlite_failure.hpp"
#include "core/model/failure.hpp"
#include "features/profile/data/profile_data_mapper.hpp"
#include "features/profile/model/profile_failure.hpp"
#include "gen/translations.hpp"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// Seconds since the epoch, in UTC: 1714550400 is 2024-05-01 08:00:00, which the expected text
// forms further down spell out.
const DateTime kUpdated = DateTime::fromSecondsSinceEpoch(1714550400, true);
// A far date, 4892-10-07 21:52:48 UTC, so the year has to survive reading, comparing and printing
// well beyond the usual range.
const DateTime kExpiry = DateTime::fromSecondsSinceEpoch(92233720368, true);

// Each stored text either reads as the expected override or throws FailureException. There is no
// partial result: one field of the wrong type refuses the whole text.
TEST(UserOverride, ReadsStoredTexts) {
    struct Case {
        const char* stored;
        std::optional<UserOverride> expected;  // none: the read fails
    };
    // Fields not set here keep their defaults. The first case stores version 7 and still has to
    // equal this override, whose version is the default 1, so a stored version number does not
    // show in the result.
    UserOverride named;
    named.name = "X";
    UserOverride twoHours;
    // A fractional interval is cut, not rounded: 2.7 reads as 2. The version is stricter, since
    // 1.9 and even 1.0 are refused for not being JSON integers.
    twoHours.updateInterval = 2;
    UserOverride full{1, "Quillon", true, 1, true, false};
    // A missing key and an explicit null both give the default. Numbers do not pass as booleans,
    // nor strings as numbers or booleans, and the top level must be an object, so an array fails
    // like text that is not JSON.
    const Case cases[] = {
        {R"({"version": 7, "name": "X"})", named},
        {R"({"name": "X"})", named},
        {R"({"version": null, "name": "X", "isAutoUpdateDisable": null})", named},
        {R"({"updateInterval": 2.7})", twoHours},
        {R"({"version":1,"name":"Quillon","isAutoUpdateDisable":true,"updateInterval":1,"enableWarp":true,"enableFragment":false})",
         full},
        {R"({"version": 1.9, "updateInterval": 2.7})", std::nullopt},
        {R"({"version": 1.0})", std::nullopt},
        {R"({"version": "1"})", std::nullopt},
        {R"({"name": 3})", std::nullopt},
        {R"({"enableWarp": "yes"})", std::nullopt},
        {R"({"isAutoUpdateDisable": 0})", std::nullopt},
        {R"([])", std::nullopt},
        {R"(not json)", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        if (c.expected) {
            EXPECT_EQ(UserOverride::fromStr(QString(c.stored)), c.expected);
        } else {
            EXPECT_THROW(UserOverride::fromStr(QString(c.stored)), FailureException);
        }
    }
    // No stored text is a normal state and reads as no override, unlike an unreadable text, which
    // throws.
    EXPECT_EQ(UserOverride::fromStr(std::nullopt), std::nullopt);
}

TEST(UserOverride, WritesAllSixKeysInOrder) {
    UserOverride o;
    o.name = "Quillon";
    o.updateInterval = 1;
    // The comparison is on the exact text, so key order and spacing count. Unset optionals are
    // written as null instead of being left out, and the default version 1 and false are written
    // too.
    EXPECT_EQ(
        o.toStr(),
        R"({"version":1,"name":"Quillon","isAutoUpdateDisable":false,"updateInterval":1,"enableWarp":null,"enableFragment":null})");
    EXPECT_EQ(UserOverride::fromStr(o.toStr()), o);
    // The readable form is separate from the stored one: it carries the type name and unquoted
    // values, and fromStr is not meant to read it.
    EXPECT_EQ(
        o.toString(),
        "UserOverride(version: 1, name: Quillon, isAutoUpdateDisable: false, updateInterval: 1, "
        "enableWarp: null, enableFragment: null)");
}

// A complete remote row. The tests change one or two fields of a copy, so a different result can
// be traced to that change.
ProfileEntry remoteRow() {
    ProfileEntry e;
    e.id = "r";
    e.type = ProfileType::remote;
    e.active = true;
    e.name = "Work";
    // The address carries a password before the host and a token in the query. Mapping must keep
    // both, while the text forms must show neither.
    e.url = "https://user:pw@sub.example/s?token=secret";
    e.lastUpdate = kUpdated;
    e.updateInterval = std::chrono::hours(1);
    e.upload = 1;
    e.download = 2;
    e.total = 3;
    e.expire = kExpiry;
    // One header holds a string and the other a list, so both shapes pass through the mapper. The
    // equality test swaps these two keys.
    e.populatedHeaders = R"({"profile-title":"Work","x":["a","b"]})";
    e.userOverride = R"({"name":"Quillon"})";
    return e;
}

TEST(ProfileEntryMapper, ReadsRemoteRows) {
    const ProfileEntity full = ProfileEntryMapper::toEntity(remoteRow());
    // The pointer is null when the entity is of the other kind, so the assertion has to stop the
    // test before the lines below dereference it.
    const auto* remote = full.as<RemoteProfileEntity>();
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->url, "https://user:pw@sub.example/s?token=secret");
    EXPECT_EQ(remote->options, ProfileOptions{std::chrono::hours(1)});
    // The last two fields are the web page and support addresses, which the row leaves unset. They
    // stay empty without costing the rest of the subscription info.
    EXPECT_EQ(remote->subInfo, (SubscriptionInfo{1, 2, 3, kExpiry, std::nullopt, std::nullopt}));
    EXPECT_EQ(remote->populatedHeaders->at("x"), (nlohmann::json{"a", "b"}));
    EXPECT_EQ(remote->userOverride->name, "Quillon");

    // Without an expiry the subscription info is dropped as a whole, although the row still holds
    // upload 1, download 2 and total 3. In the same way, no interval means no options object, not
    // one with an empty interval.
    auto noExpiry = remoteRow();
    noExpiry.expire.reset();
    noExpiry.updateInterval.reset();
    const auto partial = ProfileEntryMapper::toEntity(noExpiry);
    EXPECT_EQ(partial.as<RemoteProfileEntity>()->subInfo, std::nullopt);
    EXPECT_EQ(partial.as<RemoteProfileEntity>()->options, std::nullopt);
}

TEST(ProfileEntryMapper, RefusesRowsItCannotRead) {
    // Each of the three rows breaks one thing: a remote profile without an address, a version of
    // 1.5 that is not an integer, and headers that are valid JSON but not an object.
    auto noUrl = remoteRow();
    noUrl.url.reset();
    auto badOverride = remoteRow();
    badOverride.userOverride = R"({"version": 1.5})";
    auto badHeaders = remoteRow();
    badHeaders.populatedHeaders = "[1]";
    for (const auto& row : {noUrl, badOverride, badHeaders})
        EXPECT_THROW(ProfileEntryMapper::toEntity(row), FailureException);

    // A local row has no address to miss.
    noUrl.type = ProfileType::local;
    // The row still has its subscription numbers and interval; the type alone decides which kind
    // of entity is built.
    EXPECT_TRUE(ProfileEntryMapper::toEntity(noUrl).is<LocalProfileEntity>());
}

TEST(ProfileEntityMapper, UpdateNeverTouchesIdentityAndClearsMissingSubscription) {
    // The dereference copies the entity while the temporary is still alive, so the edits below
    // work on an independent object.
    auto remote = *ProfileEntryMapper::toEntity(remoteRow()).as<RemoteProfileEntity>();
    remote.subInfo.reset();
    remote.options.reset();
    const ProfileEntity profile = remote;

    const auto update = ProfileEntityMapper::toUpdateEntry(profile);
    // A column that is not present is left alone by the update. Identity, kind, active flag and
    // address therefore stay as stored, even though the entity knows them.
    EXPECT_FALSE(update.id.present() || update.type.present() || update.active.present() ||
                 update.url.present());
    // A present value holding none differs from an absent one: it writes null. Were these absent,
    // the old 1, 2 and 3 would stay in the row after the subscription info had gone.
    for (const auto& field : {update.upload, update.download, update.total})
        EXPECT_EQ(field, Value<std::optional<qint64>>(std::nullopt));
    EXPECT_EQ(update.expire, Value<std::optional<DateTime>>(std::nullopt));
    EXPECT_EQ(update.webPageUrl, Value<std::optional<QString>>(std::nullopt));
    EXPECT_EQ(update.updateInterval, Value<std::optional<Duration>>(std::nullopt));
    // The override is written back in full. The row stored only a name, and the update carries all
    // six keys with defaults filled in.
    EXPECT_EQ(
        update.userOverride.value(),
        R"({"version":1,"name":"Quillon","isAutoUpdateDisable":false,"updateInterval":null,"enableWarp":null,"enableFragment":null})");

    // The insert is built from the same profile but has to carry what the update leaves out, or
    // the new row would have no id or address.
    const auto insert = ProfileEntityMapper::toInsertEntry(profile);
    EXPECT_EQ(insert.id.value(), "r");
    EXPECT_EQ(insert.url.value(), remote.url);
    EXPECT_NO_THROW(insert.validate(true));

    // The three trailing empties are the headers, the profile override and the user override.
    const ProfileEntity local = LocalProfileEntity{"l", false, "Mine", kUpdated, {}, {}, {}};
    const auto localInsert = ProfileEntityMapper::toInsertEntry(local);
    EXPECT_EQ(localInsert.type.value(), ProfileType::local);
    // Columns that only a remote profile can fill are absent here, not present with null.
    EXPECT_FALSE(localInsert.url.present() || localInsert.upload.present() ||
                 localInsert.updateInterval.present());
}

TEST(ProfileEntity, EqualityHashAndCopies) {
    const ProfileEntity a = ProfileEntryMapper::toEntity(remoteRow());
    // The same headers in another key order. Equality works on the parsed content, and equal
    // profiles must also give equal hashes to work as keys in a hash table.
    auto reordered = remoteRow();
    reordered.populatedHeaders = R"({"x":["a","b"],"profile-title":"Work"})";
    const ProfileEntity b = ProfileEntryMapper::toEntity(reordered);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());

    // Left out keeps, an explicit none clears.
    const auto renamed = a.copyWith({.name = QString("Other")});
    EXPECT_EQ(renamed.name(), "Other");
    EXPECT_EQ(renamed.userOverride(), a.userOverride());
    // An empty optional passed by name counts as given, so the override goes from the stored name
    // to none, while the id is kept.
    const auto cleared = a.copyWith({.userOverride = std::optional<UserOverride>()});
    EXPECT_EQ(cleared.userOverride(), std::nullopt);
    EXPECT_EQ(cleared.id(), a.id());
    EXPECT_NE(cleared, a);

    // Every field matches the remote row except the type, which is enough to make the profiles
    // differ.
    auto localRow = remoteRow();
    localRow.type = ProfileType::local;
    EXPECT_NE(ProfileEntryMapper::toEntity(localRow), a);
}

TEST(ProfileEntity, TextFormsHideTheSubscriptionSecret) {
    const auto entity = ProfileEntryMapper::toEntity(remoteRow());
    const auto companion = ProfileEntityMapper::toInsertEntry(entity);
    // The entity, the row and the insert companion each print the address themselves, so each is
    // checked.
    for (const QString& text : {entity.toString(), remoteRow().toString(), companion.toString()}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(text.contains("https://sub.example/s"));
        EXPECT_FALSE(text.contains("secret"));
        EXPECT_FALSE(text.contains("pw"));
    }
    // Only the start is compared, up to the headers, whose own text is not fixed here. The
    // one-hour interval prints as 1:00:00.000000.
    EXPECT_TRUE(entity.toString().startsWith(
        "ProfileEntity.remote(id: r, active: true, name: Work, url: https://sub.example/s, "
        "lastUpdate: 2024-05-01 08:00:00.000Z, options: ProfileOptions(updateInterval: "
        "1:00:00.000000), "
        "subInfo: SubscriptionInfo(upload: 1, download: 2, total: 3, expire: 4892-10-07 "
        "21:52:48.000Z, "
        "webPageUrl: null, supportUrl: null), populatedHeaders: "));
    EXPECT_EQ(
        ProfileEntity(LocalProfileEntity{"l", false, "Mine", kUpdated, {}, {}, {}}).toString(),
        "ProfileEntity.local(id: l, active: false, name: Mine, lastUpdate: 2024-05-01 "
        "08:00:00.000Z, "
        "populatedHeaders: null, profileOverride: null, userOverride: null)");
}

TEST(ProfileFailure, EqualityAndTextForms) {
    EXPECT_EQ(ProfileFailure(ProfileCancelByUserFailure{}), ProfileFailure::cancelByUser());
    const Failure error = PlainError{"boom"};
    // The stack trace takes part in equality, so the same error from two places counts as two
    // failures. The error itself is compared by value, as the next check shows with a second
    // "boom".
    EXPECT_NE(ProfileFailure::unexpected(error, "at a"), ProfileFailure::unexpected(error, "at b"));
    EXPECT_EQ(ProfileFailure::unexpected(error, "at a"),
              ProfileFailure::unexpected(PlainError{"boom"}, "at a"));

    EXPECT_EQ(ProfileFailure::unexpected(error).toString(),
              "ProfileFailure.unexpected(error: boom, stackTrace: null)");
    EXPECT_EQ(ProfileFailure(ProfileInvalidConfigFailure{"bad", std::nullopt}).toString(),
              "ProfileFailure.invalidConfig(message: bad, configOptionFailure: null)");
    EXPECT_EQ(ProfileFailure::cancelByUser().toString(),
              "ProfileFailure.cancelByUser(message: HTTP request for getting profile content "
              "canceled by user.)");
    // Cancelling is marked as expected and wraps nothing, while an unexpected failure hands back
    // the error it was made from.
    EXPECT_EQ(ProfileFailure::cancelByUser().marker(), FailureMarker::expected);
    EXPECT_EQ(ProfileFailure::unexpected(error).wrappedError(), error);
}

// An option failure that presents itself.
struct OptionFailure {
    QString toString() const { return "OptionFailure"; }
    FailurePresentation present(const Translations&) const {
        return {"option type", "option message"};
    }
    bool operator==(const OptionFailure&) const = default;
};

TEST(ProfileFailure, Presentation) {
    const Translations t;
    struct Case {
        ProfileFailure failure;
        FailurePresentation expected;
    };
    // An option failure inside an invalid config replaces both title and message, so "engine says
    // no" is not shown in that case. For an unexpected failure the detail "boom" is left out of
    // the presentation.
    const Case cases[] = {
        {ProfileFailure::unexpected(PlainError{"boom"}), {"Unexpected error", std::nullopt}},
        {ProfileInvalidConfigFailure{"engine says no", std::nullopt},
         {"Invalid configs", "engine says no"}},
        {ProfileInvalidConfigFailure{"engine says no", Failure(OptionFailure{})},
         {"option type", "option message"}},
        {ProfileFailure::cancelByUser(),
         {"Canceled by user", "HTTP request for getting profile content canceled by user."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure.toString().toStdString());
        EXPECT_EQ(c.failure.present(t), c.expected);
        // Wrapping in the general Failure must not change what is presented.
        EXPECT_EQ(Failure(c.failure).present(t), c.expected);
    }
}

}  // namespace
}  // namespace quillon
