#pragma once

#include "core_log.hpp"
#include "core_service.hpp"
#include "hello_service.hpp"

#include <grpcpp/server.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace quillon::platform::pelmark {

struct SetupArguments {
    std::string baseDir;
    std::string workingDir;
    std::string tempDir;
    int mode = 0;
    std::string listen;
    std::string secret;
    bool debug = false;
};

// The engine running inside the process: its log and its gRPC server. At most
// one start succeeds per process; destruction stops the server.
class CoreRuntime {
public:
    ~CoreRuntime();

    // Gives an error text, or an empty text once the server listens.
    std::string start(const SetupArguments& arguments);
    // Cancels open streams and waits at most `grace` for running calls.
    void stop(std::chrono::milliseconds grace);

    // See pelmark_stub_fail_next.
    int failNext(const std::string& method, std::string message);

private:
    std::mutex m_mutex;
    CoreLog m_log;
    std::string m_listen;
    std::unique_ptr<HelloService> m_hello;
    std::unique_ptr<CoreService> m_core;
    std::unique_ptr<grpc::Server> m_server;
};

}  // namespace quillon::platform::pelmark
