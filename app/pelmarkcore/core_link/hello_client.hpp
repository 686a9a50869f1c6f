#pragma once

#include "core/model/result.hpp"

#include "hello.grpc.pb.h"

#include <grpcpp/channel.h>

#include <memory>

namespace quillon {

// The engine's liveness service. Its calls carry no secret.
class HelloClient {
public:
    explicit HelloClient(const std::shared_ptr<grpc::Channel>& channel);

    Fallible<hello::HelloResponse> sayHello(hello::HelloRequest request) const;

private:
    std::shared_ptr<hello::Hello::Stub> m_stub;
};

}  // namespace quillon
