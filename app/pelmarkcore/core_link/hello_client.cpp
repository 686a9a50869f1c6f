/*
 * Runs the one greeting call through the shared unary helper, which is handed the stub, the
 * generated prepare function and the moved request.
 */
#include "pelmarkcore/core_link/hello_client.hpp"

#include "pelmarkcore/core_link/grpc_calls.hpp"

namespace quillon {

HelloClient::HelloClient(const std::shared_ptr<grpc::Channel>& channel)
    : m_stub(hello::Hello::NewStub(channel)) {}

Fallible<hello::HelloResponse> HelloClient::sayHello(hello::HelloRequest request) const {
    return grpc_calls::unary(m_stub, &hello::Hello::Stub::PrepareAsyncSayHello, std::move(request),
                             {});
}

}  // namespace quillon
