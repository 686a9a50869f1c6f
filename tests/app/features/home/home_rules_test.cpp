// The home screen's rules without a display: the connection control's
// mapping, the device card's status line and the control's theme colours.
#include "core/theme/connection_button_theme.hpp"
#include "features/home/model/connection_window_view.hpp"
#include "features/home/model/device_usage_view.hpp"

#include <gtest/gtest.h>

namespace quillon::test {
namespace {

using S = ConnectionStatus;
using Action = ConnectionWindowView::Action;
using Status = AsyncValue<ConnectionStatus>;

// Holds the error in the AsyncValue itself, not in a ConnectionStatus; a default-built Status() is
// the loading case in the tests below.
Status failed() { return Status(Failure(PlainError{QStringLiteral("refused")})); }

// The texts as the screen must say them, character for character.
TEST(ConnectionWindowView, EachStatusHasItsPictureTextsAndAction) {
    struct Case {
        const char* name;
        Status status;
        ConnectionWindowView expected;
    };
    // Only an error of the AsyncValue gives WindowState::error: a Disconnected that carries a
    // failure expects the same view as a plain one. Loading, connecting and disconnecting also
    // share one view, whose second text is a blank rather than an empty string.
    const Case cases[] = {
        {"error", failed(), {WindowState::error, QStringLiteral(u"Ставни заклинило"), QStringLiteral(u"Тапните, чтобы попробовать снова"), Action::connectOrPrompt}},
        {"connected", Status(S(S::Connected{})),
         {WindowState::connected, QStringLiteral(u"Ясно. Свежий воздух"), QStringLiteral(u"Защищённое соединение"), Action::toggle}},
        {"loading", Status(), {WindowState::connecting, QStringLiteral(u"Тучи расходятся…"), QStringLiteral(u" "), Action::none}},
        {"disconnected", Status(S(S::Disconnected{})),
         {WindowState::disconnected, QStringLiteral(u"За окном дождливо"), QStringLiteral(u"Нажмите, чтобы подключиться"), Action::connectOrPrompt}},
        {"disconnected by a failure",
         Status(S(S::Disconnected{ConnectionFailure(UnexpectedConnectionFailure{})})),
         {WindowState::disconnected, QStringLiteral(u"За окном дождливо"), QStringLiteral(u"Нажмите, чтобы подключиться"), Action::connectOrPrompt}},
        {"connecting", Status(S(S::Connecting{})),
         {WindowState::connecting, QStringLiteral(u"Тучи расходятся…"), QStringLiteral(u" "), Action::none}},
        {"disconnecting", Status(S(S::Disconnecting{})),
         {WindowState::connecting, QStringLiteral(u"Тучи расходятся…"), QStringLiteral(u" "), Action::none}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // VPN mode with a delay of 0: the connected row still expects WindowState::connected,
        // though the same delay outside VPN mode reads as connecting in the next test.
        EXPECT_EQ(ConnectionWindowView::of(c.status, true, 0), c.expected);
    }
}

// Runs one Connected status through a table of delays with VPN mode off, then repeats each delay
// with it on, so the delay and the mode are all that can change the picture.
TEST(ConnectionWindowView, OutsideVpnModeAConnectionIsUpOnlyWithAMeasuredDelay) {
    const Status connected(S(S::Connected{}));
    struct Case {
        std::optional<int> delay;  // none: no active proxy value (read as 0)
        WindowState proxy;
    };
    // The rows stand on both sides of each bound: 1 and 64999 count as connected, 0 and 65000 do
    // not.
    const Case cases[] = {{0, WindowState::connecting},     {1, WindowState::connected},
                          {64999, WindowState::connected},  {65000, WindowState::connecting},
                          {std::nullopt, WindowState::connecting}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay ? std::to_string(*c.delay) : "none");
        // The view takes a plain int, so the row without a delay makes the same call as the row
        // with 0; only its trace name differs.
        const int delay = c.delay.value_or(0);
        const auto proxy = ConnectionWindowView::of(connected, false, delay);
        EXPECT_EQ(proxy.state, c.proxy);
        // Still a tap disconnects, whatever the picture.
        EXPECT_EQ(proxy.action, Action::toggle);
        // The picture may be WindowState::connecting here and the control still works, whereas an
        // engine status of Connecting disables it. Whether a tap is accepted therefore can't be
        // read from the picture's state alone.
        EXPECT_TRUE(proxy.enabled(false));
        // VPN mode does not read the delay.
        EXPECT_EQ(ConnectionWindowView::stateFor(connected, true, delay), WindowState::connected);
    }
    // An error wins over everything, in both modes.
    EXPECT_EQ(ConnectionWindowView::stateFor(failed(), false, 100), WindowState::error);
}

TEST(ConnectionWindowView, TheLockAndTheSwitchingStatusesDisableTheControl) {
    // The argument of enabled() is the lock. This pair differs in nothing else; the two lines
    // after it show that an open lock doesn't enable a status whose action is none.
    EXPECT_FALSE(ConnectionWindowView::of(Status(S(S::Disconnected{})), true, 0).enabled(true));
    EXPECT_TRUE(ConnectionWindowView::of(Status(S(S::Disconnected{})), true, 0).enabled(false));
    EXPECT_FALSE(ConnectionWindowView::of(Status(S(S::Connecting{})), true, 0).enabled(false));
    EXPECT_FALSE(ConnectionWindowView::of(Status(), true, 0).enabled(false));

    // Settled is not the opposite of disabled: loading counts as settled although its control is
    // disabled. Of the statuses checked, just Connecting and Disconnecting are unsettled.
    EXPECT_TRUE(ConnectionWindowView::settled(Status()));
    EXPECT_TRUE(ConnectionWindowView::settled(failed()));
    EXPECT_TRUE(ConnectionWindowView::settled(Status(S(S::Connected{}))));
    EXPECT_FALSE(ConnectionWindowView::settled(Status(S(S::Connecting{}))));
    EXPECT_FALSE(ConnectionWindowView::settled(Status(S(S::Disconnecting{}))));
}

// Builds a card state from the few values the status line and the tiles depend on; the defaults
// mean no cool-down, no update yet and no error.
DeviceUsageState usage(std::optional<qint64> active, std::optional<qint64> allowed,
                       std::chrono::seconds cooldown = {}, bool updated = false,
                       std::optional<QString> error = {}) {
    DeviceUsageState s;
    // Stats stay absent unless at least one count is given, so two missing counts mean no response
    // at all, while one missing count means a response with a gap in it.
    if (active || allowed) {
        s.stats = VpnStatsResponse{};
        s.stats->activeDevices = active;
        s.stats->deviceCount = allowed;
    }
    s.cooldownRemaining = cooldown;
    // The instant is fixed, so the rows vary only in whether an update time is set.
    if (updated) s.lastUpdated = DateTime::fromSecondsSinceEpoch(1714550400, true);
    s.error = std::move(error);
    return s;
}

TEST(DeviceUsageView, TheStatusLineIsTheFirstMatchingRow) {
    using Look = DeviceUsageView::Look;
    using Line = DeviceUsageView::StatusLine;
    const QString limit =
        QStringLiteral("Подключено максимальное количество устройств одновременно.");
    struct Case {
        const char* name;
        DeviceUsageState state;
        std::optional<Line> line;
    };
    // Rows overlap on purpose to pin the order: the first has an error, a full limit, a cool-down
    // and an update, and shows the error. After it come the limit, the cool-down and the plain
    // update. 4 devices of 3 still count as at the limit, and 40 seconds left read as 10.
    const Case cases[] = {
        {"error wins over the cool-down", usage(3, 3, std::chrono::seconds(7), true, QStringLiteral("Сбой")),
         Line{QStringLiteral("Сбой"), Look::error}},
        {"at limit, cooling down", usage(3, 3, std::chrono::seconds(10), true),
         Line{limit + QStringLiteral(" Можно обновить через 10 сек."), Look::accent}},
        {"at limit", usage(4, 3, {}, true), Line{limit, Look::accent}},
        {"nothing before the first update", usage(std::nullopt, std::nullopt), std::nullopt},
        {"updated", usage(1, 3, {}, true), Line{QStringLiteral(u"Данные обновлены"), Look::muted}},
        {"cooling down", usage(1, 3, std::chrono::seconds(1), true),
         Line{QStringLiteral("Можно обновить через 1 сек."), Look::muted}},
        {"seconds clamped to 10", usage(1, 3, std::chrono::seconds(40), true),
         Line{QStringLiteral("Можно обновить через 10 сек."), Look::muted}},
        {"no limit is never at limit", usage(5, 0, {}, true), Line{QStringLiteral(u"Данные обновлены"), Look::muted}},
        {"a missing limit is never at limit", usage(5, std::nullopt, {}, true), Line{QStringLiteral(u"Данные обновлены"), Look::muted}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares optionals, so the row without an expected line passes only if the view gives no
        // line, not an empty one.
        EXPECT_EQ(DeviceUsageView::of(c.state).status, c.line);
    }
}

TEST(DeviceUsageView, TilesShowTheCountsOrADash) {
    const auto none = DeviceUsageView::of(usage(std::nullopt, std::nullopt));
    EXPECT_EQ(none.activeText, QStringLiteral("—"));
    EXPECT_EQ(none.limitText, QStringLiteral("—"));
    EXPECT_TRUE(none.canRefresh);

    // Once a response exists, a missing active count reads as 0 instead of a dash, and 0 of 5 is
    // below the limit.
    const auto onlyLimit = DeviceUsageView::of(usage(std::nullopt, 5));
    EXPECT_EQ(onlyLimit.activeText, QStringLiteral("0"));
    EXPECT_EQ(onlyLimit.limitText, QStringLiteral("5"));
    EXPECT_FALSE(onlyLimit.atLimit);

    // Loading keeps the counts already there: 3 of 3 stays at the limit while the refresh is
    // blocked.
    auto loading = usage(3, 3);
    loading.isLoading = true;
    const auto busy = DeviceUsageView::of(loading);
    EXPECT_TRUE(busy.atLimit);
    EXPECT_TRUE(busy.loading);
    EXPECT_FALSE(busy.canRefresh);
    // A running cool-down blocks the refresh too, without any loading and below the limit.
    EXPECT_FALSE(DeviceUsageView::of(usage(1, 3, std::chrono::seconds(2))).canRefresh);
}

TEST(ConnectionButtonTheme, CarriesTheTwoColoursAndBlendsThem) {
    const ConnectionButtonTheme theme;
    EXPECT_EQ(theme.idleColor, QColor(0x4A, 0x4D, 0x8B));
    EXPECT_EQ(theme.connectedColor, QColor(0x44, 0xA3, 0x34));
    const ConnectionButtonTheme dark{QColor(0, 0, 0), QColor(255, 255, 255)};
    // With nothing to blend towards, the theme comes back unchanged even halfway.
    EXPECT_EQ(theme.lerp(std::nullopt, 0.5), theme);
    EXPECT_EQ(theme.lerp(dark, 0), theme);
    EXPECT_EQ(theme.lerp(dark, 1), dark);
    // Each channel moves on its own, half of the way: idle red goes from 0 towards 100 and gives
    // 50, connected red falls from 255 towards 55 and gives 155. All the differences are even, so
    // the expected values don't depend on rounding.
    const auto half = dark.lerp(ConnectionButtonTheme{QColor(100, 200, 50), QColor(55, 155, 5)}, 0.5);
    EXPECT_EQ(half.idleColor, QColor(50, 100, 25));
    EXPECT_EQ(half.connectedColor, QColor(155, 205, 130));
}

}  // namespace
}  // namespace quillon::test
