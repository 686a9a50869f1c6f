#pragma once

#include "pelmarkcore/core_interface/core_api.hpp"
#include "pelmarkcore/core_link/core_client.hpp"

namespace quillon {

// The library's engine API over gRPC: each call goes through a CoreClient
// and its answer is turned into the library's own values.
class GrpcCoreApi : public CoreApi {
public:
    GrpcCoreApi(const std::shared_ptr<grpc::Channel>& channel, std::string secret);

    Fallible<CoreInfo> changePelmarkSettings(QString settingsJson) const override;
    Fallible<CoreResponse> parse(CoreParseRequest request) const override;
    Fallible<WarpGenerationResult> generateWarpConfig(QString licenseKey, QString accountId,
                                                      QString accessToken) const override;
    Fallible<CoreResponse> urlTest(QString tag) const override;
    Stream<CoreLogMessage> logListener(CoreLogLevel level) const override;
    Stream<OutboundGroups> mainOutboundsInfo() const override;

    // The library's forms of the engine's messages.
    static CoreInfo toCoreInfo(const pcore::CoreInfoResponse& response);
    static CoreResponse toCoreResponse(const pcore::ParseResponse& response);
    static CoreResponse toCoreResponse(const pcommon::Response& response);
    static WarpGenerationResult toWarpGeneration(const pcore::WarpGenerationResponse& response);
    static CoreLogMessage toLogMessage(const pcore::LogMessage& message);
    static OutboundGroups toGroups(const pcore::OutboundGroupList& list);

private:
    CoreClient m_client;
};

}  // namespace quillon
