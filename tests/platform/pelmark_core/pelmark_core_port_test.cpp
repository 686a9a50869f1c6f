/*
 * Starts the engine on port 17078 and reaches it under both loopback names, first with a hello
 * that carries no secret, then with an authorized settings change.
 */
#include "core_harness.hpp"

#include <gtest/gtest.h>

namespace quillon::test {
namespace {

// The app checks liveness on "127.0.0.1" and calls the core on "localhost".
TEST(PelmarkCorePort, ServesHelloAndTheCoreOnTheFixedPort) {
    CoreHarness core;
    ASSERT_EQ(core.setup(17078), "");

    grpc::ClientContext helloContext;
    hello::HelloRequest request;
    request.set_name("test");
    hello::HelloResponse answer;
    ASSERT_TRUE(core.hello("127.0.0.1")->SayHello(&helloContext, request, &answer).ok());

    grpc::ClientContext context;
    core.authorize(context);
    pcore::ChangePelmarkSettingsRequest options;
    options.set_pelmarksettingsjson("{}");
    pcore::CoreInfoResponse response;
    const auto status = core.core("localhost")->ChangePelmarkSettings(&context, options, &response);
    ASSERT_TRUE(status.ok()) << status.error_message();
    // An OK status only shows that the call got through; refused options would show in the message
    // type.
    EXPECT_EQ(response.messagetype(), pcore::EMPTY);
}

}  // namespace
}  // namespace quillon::test
