#pragma once

#include "core/model/result.hpp"
#include "core/model/stream.hpp"

#include "pcore.grpc.pb.h"

#include <grpcpp/channel.h>

#include <map>
#include <memory>
#include <string>

namespace quillon {

// The engine's API. Every call carries the set-up secret as the call metadata
// "x-core-secret"; the engine refuses calls without it (UNAUTHENTICATED).
// Unary calls give the response or the call's GrpcError on the caller's
// event loop; streams deliver there too and cancel their call when the
// subscription ends.
class CoreClient {
public:
    static constexpr char kSecretMetadata[] = "x-core-secret";

    CoreClient(const std::shared_ptr<grpc::Channel>& channel, std::string secret);

    Fallible<pcore::CoreInfoResponse> changePelmarkSettings(
        pcore::ChangePelmarkSettingsRequest request) const;
    Fallible<pcore::ParseResponse> parse(pcore::ParseRequest request) const;
    Fallible<pcore::WarpGenerationResponse> generateWarpConfig(
        pcore::GenerateWarpConfigRequest request) const;
    Fallible<pcommon::Response> urlTest(pcore::UrlTestRequest request) const;
    Stream<pcore::LogMessage> logListener(pcore::LogRequest request) const;
    Stream<pcore::OutboundGroupList> mainOutboundsInfo(pcommon::Empty request) const;

private:
    std::map<std::string, std::string> authorized() const;

    std::shared_ptr<pcore::Core::Stub> m_stub;
    std::string m_secret;
};

}  // namespace quillon
