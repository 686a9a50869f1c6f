/*
 * Runs a generic gRPC server on one loopback port that takes calls to whatever method a client
 * names. Each call gets its own heap-allocated reactor, which collects metadata and payload, hands
 * the record to the owner and then answers or refuses. Recording runs on gRPC's threads while a
 * test reads from its own, so the list of calls is guarded by a mutex and given out as a copy.
 */
#include "impostor_engine.hpp"

#include "hello.pb.h"

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>

namespace quillon::test {

class ImpostorEngine::Service final : public grpc::CallbackGenericService {
public:
    explicit Service(ImpostorEngine& owner) : m_owner(owner) {}

    grpc::ServerGenericBidiReactor* CreateReactor(grpc::GenericCallbackServerContext* context) override {
        return new Reactor(m_owner, context);
    }

private:
    // Reads every request message; a hello is answered once its caller is done
    // sending, everything else refused.
    class Reactor final : public grpc::ServerGenericBidiReactor {
    public:
        Reactor(ImpostorEngine& owner, grpc::GenericCallbackServerContext* context)
            : m_owner(owner) {
            m_call.method = context->method();
            // The keys and values are views into the context and carry a length instead of a
            // closing zero, so they are copied with their size.
            for (const auto& [key, value] : context->client_metadata())
                m_call.metadata.emplace(std::string(key.data(), key.size()),
                                        std::string(value.data(), value.size()));
            StartRead(&m_request);
        }

        void OnReadDone(bool ok) override {
            if (ok) {
                std::vector<grpc::Slice> slices;
                if (m_request.Dump(&slices).ok())
                    for (const auto& slice : slices)
                        m_call.payload.append(reinterpret_cast<const char*>(slice.begin()),
                                              slice.size());
                m_request.Clear();
                StartRead(&m_request);
                return;
            }
            // A failed read means the caller has finished sending or the call broke off; no
            // further read is started.
            const bool isHello = m_call.method == "/hello.Hello/SayHello";
            std::string payload = m_call.payload;
            // The call is recorded before the reply goes out, so a client that has its answer
            // already finds the call in calls(). The payload was copied first because this moves
            // m_call away.
            m_owner.record(std::move(m_call));
            if (!isHello) {
                Finish(grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "not the engine"));
                return;
            }
            hello::HelloRequest request;
            request.ParseFromString(payload);
            hello::HelloResponse response;
            response.set_message("Hello, " + request.name());
            if (m_owner.m_proof == Proof::Wrong) response.set_proof(std::string(32, '\x5a'));
            const std::string bytes = response.SerializeAsString();
            grpc::Slice slice(bytes);
            // The write runs on after this method returns, so its buffer is a member and lives
            // until OnDone.
            m_response = grpc::ByteBuffer(&slice, 1);
            StartWriteAndFinish(&m_response, grpc::WriteOptions(), grpc::Status::OK);
        }

        void OnDone() override { delete this; }

    private:
        ImpostorEngine& m_owner;
        Call m_call;
        grpc::ByteBuffer m_request;
        grpc::ByteBuffer m_response;
    };

    ImpostorEngine& m_owner;
};

ImpostorEngine::ImpostorEngine(int port, Proof proof)
    : m_proof(proof), m_service(std::make_unique<Service>(*this)) {
    grpc::ServerBuilder builder;
    int bound = 0;
    builder.AddListeningPort("127.0.0.1:" + std::to_string(port), grpc::InsecureServerCredentials(),
                             &bound);
    // With port sharing on, a second bind to a held port could succeed; without it the bind fails
    // and listening() tells so.
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    builder.RegisterCallbackGenericService(m_service.get());
    auto server = builder.BuildAndStart();
    if (server && bound == port) m_server = std::move(server);
}

ImpostorEngine::~ImpostorEngine() {
    if (m_server) {
        m_server->Shutdown(std::chrono::system_clock::now());
        m_server->Wait();
    }
}

std::vector<ImpostorEngine::Call> ImpostorEngine::calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void ImpostorEngine::record(Call call) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
}

}  // namespace quillon::test
