// Which addresses the program takes for its user's local account service:
// those of the port its data folder records, now or before.
#include "local_account_service.hpp"
#include "local_service.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QDir>

namespace quillon::test {
namespace {

// Sets QUILLON_API_BASE for one scope and restores it at the end, also when an ASSERT leaves the
// test early. A variable that was empty before ends up unset.
struct GivenApi {
    explicit GivenApi(const QByteArray& value) : m_before(qgetenv("QUILLON_API_BASE")) {
        qputenv("QUILLON_API_BASE", value);
    }
    ~GivenApi() {
        m_before.isEmpty() ? qunsetenv("QUILLON_API_BASE") : qputenv("QUILLON_API_BASE", m_before);
    }

private:
    QByteArray m_before;
};

TEST(LocalAccountServiceTest, TheGivenAddressIsTheServicesWhenItsPortIsRecorded) {
    TempHome home;
    const QString folder = home.file("support");
    QDir().mkpath(folder);
    // Records 20001 with 20002 in the list beside it; both ports count below, while 20003 appears
    // in neither place.
    ASSERT_TRUE(service::LocalService(folder.toStdString()).write({20001, 1, {20002}}));
    // The address must match in scheme, host and port: https, localhost or a missing port is
    // refused even with a recorded port.
    const std::pair<QByteArray, bool> cases[] = {
        {"http://127.0.0.1:20001/api/v1", true},
        {"http://127.0.0.1:20002/api/v1", true},
        {"http://127.0.0.1:20003/api/v1", false},
        {"https://127.0.0.1:20001/api/v1", false},
        {"http://localhost:20001/api/v1", false},
        {"http://127.0.0.1/api/v1", false},
        {"", false},
    };
    for (const auto& [api, given] : cases) {
        GivenApi set(api);
        EXPECT_EQ(LocalAccountService(folder).isGiven(), given) << api.toStdString();
        // The same address means nothing to a folder without a record.
        EXPECT_FALSE(LocalAccountService(home.file("elsewhere")).isGiven()) << api.toStdString();
    }
}

TEST(LocalAccountServiceTest, AMovedServiceReplacesEveryAddress) {
    GivenApi set("http://127.0.0.1:20002/api/v1");
    // GivenApi restores only the API address, so the other two are saved here by hand.
    const QByteArray web = qgetenv("QUILLON_WEB_BASE"), config = qgetenv("QUILLON_CONFIG_BASE");
    LocalAccountService::prepare();
    // prepare fills in a missing web address from the API address without its path, but keeps one
    // already set.
    EXPECT_EQ(qgetenv("QUILLON_WEB_BASE"), web.isEmpty() ? "http://127.0.0.1:20002" : web);
    // Unlike prepare, use overwrites all three, including addresses set beforehand.
    LocalAccountService::use(20001);
    EXPECT_EQ(qgetenv("QUILLON_API_BASE"), "http://127.0.0.1:20001/api/v1");
    EXPECT_EQ(qgetenv("QUILLON_WEB_BASE"), "http://127.0.0.1:20001");
    EXPECT_EQ(qgetenv("QUILLON_CONFIG_BASE"), "http://127.0.0.1:20001");
    web.isEmpty() ? qunsetenv("QUILLON_WEB_BASE") : qputenv("QUILLON_WEB_BASE", web);
    config.isEmpty() ? qunsetenv("QUILLON_CONFIG_BASE") : qputenv("QUILLON_CONFIG_BASE", config);
}

}  // namespace
}  // namespace quillon::test
