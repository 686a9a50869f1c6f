#pragma once

#include "core_log.hpp"

#include "hello.grpc.pb.h"

#include <string>

namespace quillon::platform::pelmark {

// The liveness check; open to every caller, it tells nothing about the
// engine. A caller's challenge is answered with HMAC-SHA-256(secret,
// challenge), which proves that this engine was set up with the caller's
// secret.
class HelloService final : public hello::Hello::Service {
public:
    // Longest challenge answered; a caller needs no more than a digest's worth.
    static constexpr std::size_t kMaxChallenge = 64;

    HelloService(std::string secret, CoreLog& log) : m_secret(std::move(secret)), m_log(log) {}

    grpc::Status SayHello(grpc::ServerContext* context, const hello::HelloRequest* request,
                          hello::HelloResponse* response) override;

private:
    const std::string m_secret;
    CoreLog& m_log;
};

}  // namespace quillon::platform::pelmark
