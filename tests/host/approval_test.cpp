/*
 * Drives the host through a harness that plays the system's part, to check how activating the
 * extension waits for the user, fails, is shared between callers and asks again. Each test begins
 * with the extension not enabled. The approval tests leave a request pending, approve or deny it,
 * and spin the event loop until the answer is in. The last one runs the enabled check once for
 * each row of a table.
 */
#include "host_harness.hpp"

#include <gtest/gtest.h>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;
using platform::ExtensionProperties;
using platform::MethodError;
using platform::SystemExtensionManager;

QVariantMap startArgs() {
    return {{"configContent", "{}"}, {"deviceId", "mac_1"}, {"name", "Managed"}};
}

TEST(ApprovalTest, StartWaitsForTheUsersApprovalOfTheExtension) {
    HostHarness h({.extensionEnabled = false});
    auto start = h.send("start", startArgs());
    ASSERT_TRUE(spinUntil([&] { return h.hostCalls().contains("systemExtensionNeedsApproval"); }));
    // Checked without a further wait, so the settings page must already be open when the app hears
    // that approval is needed.
    EXPECT_EQ(h.extensions.openedSettings(),
              QList<QUrl>{SystemExtensionManager::networkExtensionsSettingsUrl()});
    EXPECT_TRUE(h.logged("[SystemExtensionInstaller] activate: submitting request"));
    EXPECT_TRUE(
        h.logged("[SystemExtensionInstaller] needs user approval: com.pelmark.app.PacketTunnel"));
    // Gives a start that does not wait the time to show itself; without the pause the next two
    // checks could pass merely because nothing had run yet.
    spin(50ms);
    EXPECT_FALSE(start->has_value());
    EXPECT_TRUE(h.network.startRequests().isEmpty());

    // Set before the approval, which ends the request with this result. Completion after a reboot
    // still counts as success: start answers true and one start request goes out.
    h.extensions.setActivationResult(platform::RequestResult::willCompleteAfterReboot);
    h.extensions.approve();
    ASSERT_TRUE(spinUntil([&] { return start->has_value(); }));
    EXPECT_EQ((*start)->value(), QVariant(true));
    EXPECT_EQ(h.network.startRequests().size(), 1);
    EXPECT_TRUE(
        h.logged("[SystemExtensionInstaller] finished: com.pelmark.app.PacketTunnel, result=1"));
    // Awaited rather than checked at once, since start may answer before the verifying probe has
    // logged its line.
    ASSERT_TRUE(spinUntil([&] {
        return h.logged("[SystemExtensionInstaller] verify: enabled=true (1 candidates)");
    }));
    // The probe found the extension enabled, so the user is not asked a second time.
    EXPECT_EQ(h.hostCalls().count("systemExtensionNeedsApproval"), 1);
    EXPECT_EQ(h.call("checkSystemExtensionEnabled").value(), QVariant(true));
}

TEST(ApprovalTest, ADeniedActivationFailsTheStartWithTheSystemsError) {
    HostHarness h({.extensionEnabled = false});
    auto start = h.send("start", startArgs());
    ASSERT_TRUE(spinUntil([&] { return h.extensions.waitingForApproval() == 1; }));
    // Only the description reaches the caller, as the message under SETUP_CONNECTION; the domain,
    // the code 8 and the user info are found in the log line.
    h.extensions.deny({"OSSystemExtensionErrorDomain",
                       8,
                       {{"reason", "denied"}},
                       "The user denied the request."});
    ASSERT_TRUE(spinUntil([&] { return start->has_value(); }));
    EXPECT_EQ((*start)->error(),
              (MethodError{"SETUP_CONNECTION", QStringLiteral("The user denied the request."),
                           QVariant()}));
    EXPECT_TRUE(
        h.logged("[SystemExtensionInstaller] failed: com.pelmark.app.PacketTunnel, code=8, "
                 "domain=OSSystemExtensionErrorDomain, userInfo={\"reason\":\"denied\"}, "
                 "description=The user denied the request."));
    // Nothing saved means the denial ended the start before any network entry was written.
    EXPECT_TRUE(h.network.savedEntries().isEmpty());
}

TEST(ApprovalTest, ASecondActivationWhileOneWaitsJoinsIt) {
    HostHarness h({.extensionEnabled = false});
    auto& installer = h.host->installer();
    std::optional<HostResult<>> first, second;
    // A QCoro task runs at once up to its first suspension, so calling this sends the request. The
    // tasks write through references, so the results are declared before them.
    auto run = [&](std::optional<HostResult<>>& out) -> QCoro::Task<> {
        out = co_await installer.activate(HostHarness::extensionId());
    };
    auto a = run(first);
    ASSERT_TRUE(spinUntil([&] { return h.extensions.waitingForApproval() == 1; }));
    auto b = run(second);
    // Leaves time for a second request to appear. The count stays at 1, and the single approval
    // then completes both callers.
    spin(30ms);
    EXPECT_EQ(h.extensions.activationRequests(), 1);
    h.extensions.approve();
    ASSERT_TRUE(spinUntil([&] { return first && second; }));
    EXPECT_TRUE(first->has_value());
    EXPECT_TRUE(second->has_value());
    EXPECT_TRUE(
        h.logged("[SystemExtensionInstaller] activate: request already pending, waiting for it"));
}

TEST(ApprovalTest, AFinishedActivationThatLeavesTheExtensionDisabledAsksAgain) {
    HostHarness h({.extensionEnabled = false});
    // The installed 2.0 is newer than the offered 1.0, so this also covers a downgrade, which is
    // answered with replace.
    h.extensions.setInstalled({{HostHarness::extensionId(), "2.0", false}});
    h.extensions.setOfferedVersion("1.0");
    auto setup = h.send("setup");
    ASSERT_TRUE(spinUntil([&] { return h.extensions.waitingForApproval() == 1; }));
    EXPECT_TRUE(h.logged("[SystemExtensionInstaller] replacing system extension 2.0 -> 1.0"));
    EXPECT_EQ(h.extensions.replacementActions(), QList{platform::ReplacementAction::replace});

    // Has to be in place before the approval, so that the probe after the activation finds the
    // extension still disabled.
    h.extensions.setPropertiesAnswer(
        QList<ExtensionProperties>{{HostHarness::extensionId(), "1.0", false}});
    h.extensions.approve();
    ASSERT_TRUE(spinUntil([&] { return setup->has_value(); }));
    EXPECT_TRUE((*setup)->isSuccess());
    // Setup succeeds all the same; the disabled record only leads to another request to the user,
    // which takes the count from 1 to 2 and may come after the answer.
    ASSERT_TRUE(
        spinUntil([&] { return h.hostCalls().count("systemExtensionNeedsApproval") == 2; }));
    EXPECT_TRUE(h.logged("[SystemExtensionInstaller] verify: enabled=false (1 candidates)"));
    EXPECT_EQ(h.extensions.openedSettings().size(), 2);
}

TEST(ApprovalTest, TheExtensionCheckCountsOnlyThisExtensionsRecords) {
    const QString id = HostHarness::extensionId();
    struct Case {
        const char* name;
        std::optional<QList<ExtensionProperties>> answer;
        bool failure;
        bool supported;
        bool twice;
        bool expected;
    };
    // A list with records needs an enabled one of ours: "com.other" enabled alone gives false.
    // With an empty list, a failed request or an unsupported probe nothing speaks against the
    // extension, and the answer is true.
    const Case cases[] = {
        {"ours enabled among others",
         QList<ExtensionProperties>{{"com.other", "1", false}, {id, "1", true}}, false, true, false,
         true},
        {"ours disabled", QList<ExtensionProperties>{{id, "1", false}, {id, "0.9", false}}, false,
         true, false, false},
        {"only other extensions, one enabled", QList<ExtensionProperties>{{"com.other", "1", true}},
         false, true, false, false},
        {"empty list", QList<ExtensionProperties>{}, false, true, false, true},
        {"request failed", std::nullopt, true, true, false, true},
        {"older system", std::nullopt, false, false, false, true},
        {"a list, then a failure", QList<ExtensionProperties>{{id, "1", false}}, false, true, true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostHarness h({.extensionEnabled = false});
        h.extensions.setPropertiesAnswer(c.answer);
        if (c.failure)
            h.extensions.setPropertiesFailure(
                platform::SystemExtensionError{"d", 1, {}, "probe broke"});
        h.extensions.setPropertiesSupported(c.supported);
        h.extensions.setPropertiesReportTwice(c.twice);
        EXPECT_EQ(h.call("checkSystemExtensionEnabled", "ignored").value(), QVariant(c.expected));
        // Where the system has no such probe, the check answers without sending a request.
        EXPECT_EQ(h.extensions.propertiesRequests(), c.supported ? 1 : 0);
        if (c.failure) {
            EXPECT_TRUE(
                h.logged("[SystemExtensionInstaller] properties probe failed: probe broke"));
        }
    }
}

}  // namespace
}  // namespace quillon::test
