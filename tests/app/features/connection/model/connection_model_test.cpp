/*
 * Checks the value types that describe a VPN connection: the failures that can end it and the
 * statuses it passes through. Each value goes through its text form, the title and message shown
 * to the user, equality and hashing. Failures are tested both as ConnectionFailure and inside the
 * general Failure type, since callers meet them in both forms. The expected texts are exact, so a
 * change of wording or spelling in the model has to be made here too.
 */
#include "features/connection/model/connection_status.hpp"
#include "gen/translations.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace quillon {
namespace {

// Nested reason shared by the invalid-option cases, so two failures built from it can differ in
// nothing but their message.
const ConfigOptionFailure kMissingWarp = MissingWarpConfigFailure{};

// One row of the table below: a failure with its expected debug text, user-facing title and
// message, and marker. The name goes into the trace, so a mismatch tells which row broke.
struct FailureCase {
    const char* name;
    ConnectionFailure failure;
    QString text;
    FailurePresentation presentation;
    FailureMarker marker;
};

TEST(ConnectionFailureTest, TextFormsPresentationsAndMarkers) {
    const Translations t;
    // Absent optionals print as null in the text form and leave the presentation without a
    // message. For an invalid option the title comes from the nested reason: the row with the
    // message "ignored" prints that word in its text but shows just "Missing WARP config". The
    // marker follows the outer kind, so an invalid option stays expected even when its nested
    // reason is an unexpected one.
    const FailureCase cases[] = {
        {"unexpected with error",
         ConnectionFailure::unexpected(PlainError{"boom"}, "at main"),
         "ConnectionFailure.unexpected(error: boom, stackTrace: at main)",
         {"Unexpected failure", "boom"},
         FailureMarker::unexpected},
        {"unexpected without error",
         UnexpectedConnectionFailure{},
         "ConnectionFailure.unexpected(error: null, stackTrace: null)",
         {"Unexpected failure", std::nullopt},
         FailureMarker::unexpected},
        {"vpn permission",
         MissingVpnPermission{"allow it"},
         "ConnectionFailure.missingVpnPermission(message: allow it)",
         {"Missing VPN permission", "allow it"},
         FailureMarker::expected},
        {"notification permission",
         MissingNotificationPermission{},
         "ConnectionFailure.missingNotificationPermission(message: null)",
         {"Missing notification permission", std::nullopt},
         FailureMarker::expected},
        {"invalid option",
         InvalidConfigOption{"ignored", kMissingWarp},
         "ConnectionFailure.invalidConfigOption(message: ignored, configOptionFailure: "
         "ConfigOptionFailure.missingWarp())",
         {"Missing WARP config", std::nullopt},
         FailureMarker::expected},
        {"invalid option, unexpected",
         InvalidConfigOption{std::nullopt, ConfigOptionFailure::unexpected(PlainError{"x"})},
         "ConnectionFailure.invalidConfigOption(message: null, configOptionFailure: "
         "ConfigOptionFailure.unexpected(error: x, stackTrace: null))",
         {"Unexpected error", std::nullopt},
         FailureMarker::expected},
        {"invalid config",
         InvalidConfig{"bad outbound"},
         "ConnectionFailure.invalidConfig(message: bad outbound)",
         {"Invalid configuration", "bad outbound"},
         FailureMarker::expected},
        {"core not available",
         BackgroundCoreNotAvailable{"socket closed"},
         "ConnectionFailure.backgroundCoreNotAvailable(message: socket closed)",
         {"Core error", "socket closed"},
         FailureMarker::expected},
        {"warp licence",
         MissingWarpLicense{},
         "ConnectionFailure.missiingWarpLicense()",
         {"Warp license",
          "The selected profile uses the WARP feature; to use this feature, the WARP license must "
          "be agreed to."},
         FailureMarker::expected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.failure.toString(), c.text);
        EXPECT_EQ(c.failure.present(t), c.presentation);
        // The same value again through the general type: wrapping it must keep the marker and
        // presentation, and the original must still be reachable with as.
        const Failure asFailure = c.failure;
        EXPECT_EQ(asFailure.marker(), c.marker);
        EXPECT_TRUE(asFailure.presentable());
        EXPECT_EQ(asFailure.present(t), c.presentation);
        ASSERT_NE(asFailure.as<ConnectionFailure>(), nullptr);
    }
}

// A core message that begins with a known prefix gets its own title instead of "Core error". What
// follows the colon is trimmed and becomes the message; if nothing is left, a default sentence
// takes its place. So "auth_session_expired: token revoked " shows "token revoked", while the same
// prefix followed by spaces and a tab shows the default.
TEST(ConnectionFailureTest, PreConnectCheckReasons) {
    const Translations t;
    const struct {
        QString message;
        FailurePresentation presentation;
    } cases[] = {
        {"auth_session_expired: token revoked ",
         {QStringLiteral("Сессия истекла"), "token revoked"}},
        {"auth_session_expired:   \t",
         {QStringLiteral("Сессия истекла"),
          QStringLiteral("Войдите в аккаунт заново, чтобы обновить доступ к VPN.")}},
        {"device_limit_exceeded:",
         {QStringLiteral("Лимит устройств исчерпан"),
          QStringLiteral("По вашему тарифу уже подключено максимальное количество одновременно "
                         "подключенных устройств.")}},
        {"vpn_preflight_failed:",
         {QStringLiteral("Не удалось проверить доступ"),
          QStringLiteral("Проверьте подключение к интернету и попробуйте ещё раз.")}},
        {"vpn_preflight_failed: HTTP 502",
         {QStringLiteral("Не удалось проверить доступ"), "HTTP 502"}},
        // Prefixes count only at the start and in this letter case.
        {"AUTH_SESSION_EXPIRED: later", {"Core error", "AUTH_SESSION_EXPIRED: later"}},
        {" device_limit_exceeded:", {"Core error", " device_limit_exceeded:"}},
        {"", {"Core error", ""}},
    };
    for (const auto& c : cases) {
        // An empty message is one of the rows, and its trace is then empty as well.
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_EQ(ConnectionFailure(BackgroundCoreNotAvailable{c.message}).present(t),
                  c.presentation);
    }
}

TEST(ConnectionFailureTest, Equality) {
    // The note of an invalid-option failure does not count.
    EXPECT_EQ(ConnectionFailure(InvalidConfigOption{"a", kMissingWarp}),
              ConnectionFailure(InvalidConfigOption{std::nullopt, kMissingWarp}));
    // The nested reason does count: with the same message "a", another reason makes another
    // failure.
    EXPECT_NE(ConnectionFailure(InvalidConfigOption{"a", kMissingWarp}),
              ConnectionFailure(
                  InvalidConfigOption{"a", ConfigOptionFailure::unexpected(PlainError{"x"})}));
    // Errors compare by value, and so do stack traces.
    EXPECT_EQ(ConnectionFailure::unexpected(PlainError{"e"}, "s"),
              ConnectionFailure::unexpected(PlainError{"e"}, "s"));
    EXPECT_NE(ConnectionFailure::unexpected(PlainError{"e"}, "s"),
              ConnectionFailure::unexpected(PlainError{"e"}, "t"));
    // An unexpected failure that carries an error differs from one that carries none.
    EXPECT_NE(ConnectionFailure::unexpected(PlainError{"e"}),
              ConnectionFailure(UnexpectedConnectionFailure{}));
    EXPECT_EQ(ConnectionFailure(MissingWarpLicense{}), ConnectionFailure(MissingWarpLicense{}));
    // The kind is part of the value, so the same message "m" in two kinds is not equal.
    EXPECT_NE(ConnectionFailure(MissingVpnPermission{"m"}), ConnectionFailure(InvalidConfig{"m"}));
    // Equality must also hold through the general Failure type, which has to compare the wrapped
    // values and not just their identity.
    EXPECT_EQ(Failure(ConnectionFailure(InvalidConfig{"m"})),
              Failure(ConnectionFailure(InvalidConfig{"m"})));
}

// Values that are equal must hash alike, so they can key hash maps and sets.
TEST(ConnectionFailureTest, HashAgreesWithEquality) {
    const std::hash<ConnectionFailure> hash;
    // Pairs built separately but equal. In the first and the fourth the messages differ, so a hash
    // that mixed in the message of an invalid option would fail here. The third nests one
    // connection failure in another, so the hash has to follow the wrapped error by value.
    const std::vector<std::pair<ConnectionFailure, ConnectionFailure>> equal{
        {InvalidConfigOption{"a", kMissingWarp}, InvalidConfigOption{std::nullopt, kMissingWarp}},
        {ConnectionFailure::unexpected(PlainError{"e"}, "s"),
         ConnectionFailure::unexpected(PlainError{"e"}, "s")},
        {ConnectionFailure::unexpected(ConnectionFailure(InvalidConfig{"m"})),
         ConnectionFailure::unexpected(ConnectionFailure(InvalidConfig{"m"}))},
        {InvalidConfigOption{"a", ConfigOptionFailure::unexpected(PlainError{"x"}, "t")},
         InvalidConfigOption{"b", ConfigOptionFailure::unexpected(PlainError{"x"}, "t")}},
        {BackgroundCoreNotAvailable{"device_limit_exceeded:"},
         BackgroundCoreNotAvailable{"device_limit_exceeded:"}},
    };
    for (const auto& [a, b] : equal) {
        SCOPED_TRACE(a.toString().toStdString());
        // Equality is asserted first, because matching hashes are required of equal values alone.
        ASSERT_EQ(a, b);
        EXPECT_EQ(hash(a), hash(b));
    }
    // Three kinds share the message "m" and must still be separate elements, and one kind appears
    // with both "m" and "n". Of the eight values the last two are equal, which leaves seven.
    const std::unordered_set<ConnectionFailure> distinct{
        MissingVpnPermission{"m"},
        MissingNotificationPermission{"m"},
        InvalidConfig{"m"},
        InvalidConfig{"n"},
        MissingWarpLicense{},
        InvalidConfigOption{"a", kMissingWarp},
        ConnectionFailure::unexpected(PlainError{"e"}, "s"),
        ConnectionFailure::unexpected(PlainError{"e"}, "s"),  // a repeat: no new element
    };
    EXPECT_EQ(distinct.size(), 7u);
}

// An unexpected failure hands out the error it was built from, as a general Failure; a kind
// without an inner error, such as an invalid config, hands out none.
TEST(ConnectionFailureTest, UnexpectedWrapsItsError) {
    const Failure failure = ConnectionFailure::unexpected(PlainError{"inner"});
    // Stops the test here when there is no wrapped error, since the next line dereferences it.
    ASSERT_TRUE(failure.wrappedError());
    EXPECT_EQ(*failure.wrappedError(), Failure(PlainError{"inner"}));
    EXPECT_FALSE(Failure(ConnectionFailure(InvalidConfig{})).wrappedError());
}

// A status has three forms: the debug text, the label for the user and the log text. A disconnect
// with a failure differs from a plain one in the debug and log texts, but the user's label stays
// "Tap to connect" for both.
TEST(ConnectionStatusTest, TextFormsPresentationsAndLogTexts) {
    const Translations t;
    const struct {
        ConnectionStatus status;
        QString text;
        QString presented;
        QString formatted;
    } cases[] = {
        {ConnectionStatus::Disconnected{}, "ConnectionStatus.disconnected(connectionFailure: null)",
         "Tap to connect", "DISCONNECTED"},
        {ConnectionStatus::Disconnected{MissingWarpLicense{}},
         "ConnectionStatus.disconnected(connectionFailure: "
         "ConnectionFailure.missiingWarpLicense())",
         "Tap to connect", "CONNECTION FAILURE: ConnectionFailure.missiingWarpLicense()"},
        {ConnectionStatus::Connecting{}, "ConnectionStatus.connecting()", "Connecting...",
         "CONNECTING"},
        {ConnectionStatus::Connected{}, "ConnectionStatus.connected()", "Connected", "CONNECTED"},
        {ConnectionStatus::Disconnecting{}, "ConnectionStatus.disconnecting()", "Disconnecting...",
         "DISCONNECTING"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(c.status.toString(), c.text);
        EXPECT_EQ(c.status.present(t), c.presented);
        EXPECT_EQ(c.status.format(), c.formatted);
    }
}

// Two disconnected statuses are equal when their failures are: "x" equals "x", but differs from
// "y" and from no failure at all. The other statuses carry no data here, so their kind decides.
TEST(ConnectionStatusTest, Equality) {
    const ConnectionStatus plain = ConnectionStatus::Disconnected{};
    const ConnectionStatus failed = ConnectionStatus::Disconnected{InvalidConfig{"x"}};
    EXPECT_EQ(failed, ConnectionStatus(ConnectionStatus::Disconnected{InvalidConfig{"x"}}));
    EXPECT_NE(failed, ConnectionStatus(ConnectionStatus::Disconnected{InvalidConfig{"y"}}));
    EXPECT_NE(plain, failed);
    EXPECT_EQ(ConnectionStatus(ConnectionStatus::Connected{}),
              ConnectionStatus(ConnectionStatus::Connected{}));
    EXPECT_NE(ConnectionStatus(ConnectionStatus::Connecting{}),
              ConnectionStatus(ConnectionStatus::Disconnecting{}));
}

TEST(ConnectionStatusTest, HashAgreesWithEquality) {
    // Eight values with two repeats, the second failure "x" and the second connected status, so
    // six elements remain. The plain disconnect and the two different failures count separately.
    const std::unordered_set<ConnectionStatus> statuses{
        ConnectionStatus::Disconnected{},
        ConnectionStatus::Disconnected{InvalidConfig{"x"}},
        ConnectionStatus::Disconnected{InvalidConfig{"x"}},
        ConnectionStatus::Disconnected{InvalidConfig{"y"}},
        ConnectionStatus::Connecting{},
        ConnectionStatus::Connected{},
        ConnectionStatus::Connected{},
        ConnectionStatus::Disconnecting{},
    };
    EXPECT_EQ(statuses.size(), 6u);
    // The failure inside a status takes part in its hash by value, so two statuses built apart
    // from equal errors must hash alike.
    EXPECT_EQ(std::hash<ConnectionStatus>{}(
                  ConnectionStatus::Disconnected{ConnectionFailure::unexpected(PlainError{"e"})}),
              std::hash<ConnectionStatus>{}(
                  ConnectionStatus::Disconnected{ConnectionFailure::unexpected(PlainError{"e"})}));
}

}  // namespace
}  // namespace quillon
