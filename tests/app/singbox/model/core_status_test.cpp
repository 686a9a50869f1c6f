#include "singbox/model/core_status.hpp"

#include "support/support.hpp"

#include <gtest/gtest.h>

namespace quillon {
inline void PrintTo(const CoreStatus& status, std::ostream* os) {
    *os << status.toString().toStdString();
}
}  // namespace quillon

namespace quillon::test {
namespace {

QVariantMap stoppedEvent(QVariant alert, QVariant message) {
    QVariantMap event{{"status", "Stopped"}};
    if (alert.isValid()) event.insert("alert", alert);
    if (message.isValid()) event.insert("message", message);
    return event;
}

TEST(CoreStatusTest, HostEventsDecodeToTheEngineStatus) {
    struct Case {
        const char* name;
        QVariant event;
        CoreStatus expected;
    };
    const Case cases[] = {
        {"started", QVariantMap{{"status", "Started"}}, CoreStarted{}},
        {"starting", QVariantMap{{"status", "Starting"}}, CoreStarting{}},
        {"stopping", QVariantMap{{"status", "Stopping"}}, CoreStopping{}},
        {"stopped", QVariantMap{{"status", "Stopped"}}, CoreStopped{}},
        {"alert in capitals", stoppedEvent("STARTSERVICE", "port busy"),
         CoreStopped{CoreAlert::startService, "port busy"}},
        {"first member in order", stoppedEvent("requestvpnpermission", {}),
         CoreStopped{CoreAlert::requestVPNPermission, std::nullopt}},
        {"unknown alert with message", stoppedEvent("Weird", "boom"),
         CoreStopped{CoreAlert::unknown, "Weird: boom"}},
        {"unknown alert alone", stoppedEvent("Weird", ""),
         CoreStopped{CoreAlert::unknown, "Weird"}},
        {"message without alert", stoppedEvent({}, "bye"), CoreStopped{std::nullopt, "bye"}},
        {"empty alert", stoppedEvent("", "bye"), CoreStopped{std::nullopt, "bye"}},
        {"null members", stoppedEvent(QVariant::fromValue(nullptr), QVariant::fromValue(nullptr)),
         CoreStopped{}},
    };
    for (const auto& [name, event, expected] : cases)
        EXPECT_EQ(CoreStatus::fromEvent(event), expected) << name;
}

TEST(CoreStatusTest, AnythingElseIsRefused) {
    const std::pair<QVariant, const char*> cases[] = {
        {QVariantMap{{"status", "started"}}, "unexpected status [{\"status\":\"started\"}]"},
        {QVariantMap{{"state", "Started"}}, "unexpected status [{\"state\":\"Started\"}]"},
        {QVariant(), "unexpected status [null]"},
        {QVariant("Started"), nullptr},
        {QVariantList{"Started"}, nullptr},
        {stoppedEvent(42, {}), nullptr},
        {stoppedEvent({}, QVariantList{}), nullptr},
    };
    for (const auto& [event, text] : cases) {
        try {
            CoreStatus::fromEvent(event);
            ADD_FAILURE() << "accepted " << event.toString().toStdString();
        } catch (const FailureException& e) {
            if (text) {
                EXPECT_EQ(e.failure().toString(), QString::fromUtf8(text));
            }
        }
    }
}

TEST(CoreStatusTest, AStopWithAnAlertStandsForAConnectionFailure) {
    const std::pair<CoreStatus, std::optional<ConnectionFailure>> cases[] = {
        {CoreStopped{CoreAlert::emptyConfiguration, "empty"}, InvalidConfig{"empty"}},
        {CoreStopped{CoreAlert::requestNotificationPermission, std::nullopt},
         MissingNotificationPermission{std::nullopt}},
        {CoreStopped{CoreAlert::requestVPNPermission, "no"}, MissingVpnPermission{"no"}},
        {CoreStopped{CoreAlert::startService, "port busy"},
         ConnectionFailure::unexpected(PlainError{"startService - port busy"})},
        {CoreStopped{CoreAlert::alreadyStarted, std::nullopt},
         ConnectionFailure::unexpected(PlainError{"alreadyStarted - null"})},
        {CoreStopped{CoreAlert::unknown, "Weird: boom"}, std::nullopt},
        {CoreStopped{}, std::nullopt},
        {CoreStarted{}, std::nullopt},
    };
    for (const auto& [status, failure] : cases)
        EXPECT_EQ(status.getCoreAlert(), failure) << status.toString().toStdString();
}

TEST(CoreStatusTest, TextForms) {
    EXPECT_EQ(CoreStatus(CoreStopped{CoreAlert::startFailed, "x"}).toString(),
              "CoreStatus.stopped(alert: CoreAlert.startFailed, message: x)");
    EXPECT_EQ(CoreStatus(CoreStopped{}).toString(),
              "CoreStatus.stopped(alert: null, message: null)");
    EXPECT_EQ(CoreStatus(CoreStarting{}).toString(), "CoreStatus.starting()");
    EXPECT_EQ(CoreStatus(CoreStarted{}).toString(), "CoreStatus.started()");
    EXPECT_EQ(CoreStatus(CoreStopping{}).toString(), "CoreStatus.stopping()");
}

}  // namespace
}  // namespace quillon::test
