#pragma once

#include "core_log.hpp"

#include "hello.grpc.pb.h"

namespace quillon::platform::pelmark {

// The liveness check; open to every caller, it tells nothing about the engine.
class HelloService final : public hello::Hello::Service {
public:
    explicit HelloService(CoreLog& log) : m_log(log) {}

    grpc::Status SayHello(grpc::ServerContext* context, const hello::HelloRequest* request,
                          hello::HelloResponse* response) override;

private:
    CoreLog& m_log;
};

}  // namespace quillon::platform::pelmark
