#pragma once

#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/server.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quillon::test {

// Another program holding the engine's port: it answers hello like the engine,
// without a proof or with a wrong one, and records every call it receives.
class ImpostorEngine {
public:
    enum class Proof { None, Wrong };

    struct Call {
        std::string method;
        std::multimap<std::string, std::string> metadata;
        std::string payload;  // every request message, as it came
    };

    ImpostorEngine(int port, Proof proof);
    ~ImpostorEngine();
    ImpostorEngine(const ImpostorEngine&) = delete;

    bool listening() const { return m_server != nullptr; }
    std::vector<Call> calls() const;

private:
    class Service;
    void record(Call call);

    Proof m_proof;
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
    std::unique_ptr<Service> m_service;
    std::unique_ptr<grpc::Server> m_server;
};

}  // namespace quillon::test
