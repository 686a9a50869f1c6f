/*
 * Forwards each engine call to the gRPC helpers with three things: the stub's method, the request
 * moved in, and the metadata from `authorized()`. Unary calls name the stub's `PrepareAsync` form,
 * while the two listeners name the blocking reader form.
 */
#include "pelmarkcore/core_link/core_client.hpp"

#include "pelmarkcore/core_link/grpc_calls.hpp"

namespace quillon {

using Stub = pcore::Core::Stub;

// `NewStub` returns a unique_ptr; it becomes shared here because each call takes its own reference
// and may outlive this client.
CoreClient::CoreClient(const std::shared_ptr<grpc::Channel>& channel, std::string secret)
    : m_stub(pcore::Core::NewStub(channel)), m_secret(std::move(secret)) {}

// Built anew for each call, since the call takes the map along; a stream keeps its map and uses it
// again for every listener.
std::map<std::string, std::string> CoreClient::authorized() const {
    return {{kSecretMetadata, m_secret}};
}

Fallible<pcore::CoreInfoResponse> CoreClient::changePelmarkSettings(
    pcore::ChangePelmarkSettingsRequest request) const {
    return grpc_calls::unary(m_stub, &Stub::PrepareAsyncChangePelmarkSettings, std::move(request),
                             authorized());
}

Fallible<pcore::ParseResponse> CoreClient::parse(pcore::ParseRequest request) const {
    return grpc_calls::unary(m_stub, &Stub::PrepareAsyncParse, std::move(request), authorized());
}

Fallible<pcore::WarpGenerationResponse> CoreClient::generateWarpConfig(
    pcore::GenerateWarpConfigRequest request) const {
    return grpc_calls::unary(m_stub, &Stub::PrepareAsyncGenerateWarpConfig, std::move(request),
                             authorized());
}

Fallible<pcommon::Response> CoreClient::urlTest(pcore::UrlTestRequest request) const {
    return grpc_calls::unary(m_stub, &Stub::PrepareAsyncUrlTest, std::move(request), authorized());
}

Stream<pcore::LogMessage> CoreClient::logListener(pcore::LogRequest request) const {
    return grpc_calls::serverStream(m_stub, &Stub::LogListener, std::move(request), authorized());
}

Stream<pcore::OutboundGroupList> CoreClient::mainOutboundsInfo(pcommon::Empty request) const {
    return grpc_calls::serverStream(m_stub, &Stub::MainOutboundsInfo, std::move(request),
                                    authorized());
}

}  // namespace quillon
