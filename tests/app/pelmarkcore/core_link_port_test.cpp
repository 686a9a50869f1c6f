#include "engine_fixture.hpp"

namespace quillon::test {
namespace {

using CoreLinkPort = EngineFixture;

TEST_F(CoreLinkPort, SetsUpTheEngineOnItsFixedPort) {
    const auto fixed = getCoreInterface();
    EXPECT_EQ(fixed->port(), 17078);
    EXPECT_FALSE(fixed->isInitialized());
    ASSERT_EQ(await(fixed->setup(directories, false)), QString());

    const auto answer = await(fixed->fgClient()->changePelmarkSettings("{}"));
    ASSERT_TRUE(answer) << answer.error().toString().toStdString();
    EXPECT_EQ(answer->messageType, 0);
}

}  // namespace
}  // namespace quillon::test
