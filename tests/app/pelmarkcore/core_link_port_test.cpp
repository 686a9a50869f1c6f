/*
 * Checks the interface given by getCoreInterface on port 17078, first with the engine and then
 * with an impostor holding the port. The impostor records what reaches it, which shows how far
 * set-up went before refusing. Since the port is fixed, nothing else may hold it while these tests
 * run.
 */
#include "engine_fixture.hpp"

#include "impostor_engine.hpp"
#include "pelmarkcore/core_secret.hpp"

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

// Another program took the port first: whatever it answers, it gets no call
// but hello, and nothing secret.
TEST_F(CoreLinkPort, AProgramOnThePortThatCannotProveItIsTheEngineGetsNothing) {
    for (const auto proof : {ImpostorEngine::Proof::None, ImpostorEngine::Proof::Wrong}) {
        // Built anew in each turn, and it must give the port up at the end of the turn for the
        // next one to listen. It has to be listening before set-up, or the interface would find
        // nobody and start the engine.
        ImpostorEngine impostor(17078, proof);
        ASSERT_TRUE(impostor.listening());
        const auto fixed = getCoreInterface();
        // The refusal comes back as error text, not as an exception.
        const QString error = await(fixed->setup(directories, false));
        EXPECT_TRUE(error.startsWith("the program answering on 127.0.0.1:17078 is not the engine"))
            << error.toStdString();
        EXPECT_FALSE(fixed->isInitialized());

        const auto calls = impostor.calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].method, "/hello.Hello/SayHello");
        EXPECT_EQ(calls[0].metadata.count("x-core-secret"), 0u);
        EXPECT_EQ(calls[0].payload.find(CoreSecret::value()), std::string::npos);
        // The engine was not started beside it.
        EXPECT_FALSE(QFile::exists(QDir(directories.workingDir).filePath("box.log")));
    }
}

}  // namespace
}  // namespace quillon::test
