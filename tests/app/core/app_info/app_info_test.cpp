/*
 * Checks the application's description of itself: its text forms, the lookup of release and region
 * names, and how AppInfo builds it from the package, the system and the container's environment.
 * The text tests use a fixed sample, the last test a real container.
 */
#include "core/app_info/app_info.hpp"
#include "core/app_info/region.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QSysInfo>

namespace quillon {
namespace {

AppInfoEntity sample(Environment environment) {
    return {"Quillon", "1.2.3", "45", Release::general, "macos", "12", environment};
}

TEST(AppInfoEntity, TextForms) {
    const auto dev = sample(Environment::dev);
    EXPECT_EQ(dev.toString(),
              "AppInfoEntity(name: Quillon, version: 1.2.3, buildNumber: 45, release: Release.general, "
              "operatingSystem: macos, operatingSystemVersion: 12, environment: Environment.dev)");
    // The user agent takes the version and operating system from the entity, but not its name,
    // build number or environment.
    EXPECT_EQ(dev.userAgent(), "PelmarkNext/1.2.3 (macos) like ClashMeta v2ray sing-box");
    EXPECT_EQ(dev.presentVersion(), "1.2.3 dev");
    EXPECT_EQ(sample(Environment::prod).presentVersion(), "1.2.3");
    EXPECT_EQ(dev.format(), "Quillon v1.2.3 (45) [dev]\ngeneral release\nmacos [12]");
    EXPECT_EQ(dev, sample(Environment::dev));
    EXPECT_NE(dev, sample(Environment::prod));
}

TEST(AppInfoEntity, EnumerationsAndRelease) {
    EXPECT_EQ(readRelease(), Release::general);
    EXPECT_EQ(releaseForKey("google-play"), Release::googlePlay);
    // An unknown release key falls back to general, whereas an unknown region name below gives
    // nullopt, leaving the choice to the caller.
    EXPECT_EQ(releaseForKey("nonsense"), Release::general);
    EXPECT_EQ(toString(Release::googlePlay), "Release.googlePlay");
    EXPECT_EQ(toString(Region::other), "Region.other");
    EXPECT_EQ(regionFromName("cn"), Region::cn);
    EXPECT_EQ(regionFromName("xx"), std::nullopt);
}

TEST(AppInfo, BuildsFromPackageAndEnvironment) {
    Container c(Environment::dev);
    auto info = test::await(c.get<AppInfo>().future());
    ASSERT_TRUE(info) << info.error().toString().toStdString();
    EXPECT_EQ(info->name, "Quillon");
    // Compared with the package's own data, so a new version number does not break the test.
    EXPECT_EQ(info->version, PackageInfo::current().version);
    EXPECT_FALSE(info->version.isEmpty());
    EXPECT_FALSE(info->buildNumber.isEmpty());
    EXPECT_EQ(info->operatingSystem, "macos");
    EXPECT_EQ(info->operatingSystemVersion, QSysInfo::productVersion());
    EXPECT_EQ(info->environment, Environment::dev);

    // With no environment given, the failure arrives through the future and its text names the
    // provider to override.
    Container without;
    auto failed = test::await(without.get<AppInfo>().future());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().toString(), "override environmentProvider");
}

}  // namespace
}  // namespace quillon
