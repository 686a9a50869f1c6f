/*
 * Declares a gRPC service of four unary calls and two server streams that work on one shared
 * state: the current options, a table of failures to inject, and the outbound board. gRPC may run
 * handlers on several threads at once, so that state sits behind a mutex, an atomic flag or the
 * board's own lock. Long calls end through a common check that joins shutdown with the client's
 * cancellation.
 */
#pragma once

#include "core_log.hpp"
#include "engine_options.hpp"
#include "outbound_board.hpp"
#include "path_guard.hpp"
#include "warp_generator.hpp"

#include "pcore.grpc.pb.h"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace quillon::platform::pelmark {

// The engine's pcore.Core service. Every call must carry the set-up secret.
class CoreService final : public pcore::Core::Service {
public:
    CoreService(std::string secret, PathGuard paths, CoreLog& log);

    // Ends the streams; running calls give up.
    void stop();
    // Stand-in control: the next call of `method` fails with `message`.
    // False for a method that cannot be made to fail.
    bool failNext(const std::string& method, std::string message);

    grpc::Status ChangePelmarkSettings(grpc::ServerContext* context,
                                       const pcore::ChangePelmarkSettingsRequest* request,
                                       pcore::CoreInfoResponse* response) override;
    grpc::Status Parse(grpc::ServerContext* context, const pcore::ParseRequest* request,
                       pcore::ParseResponse* response) override;
    grpc::Status GenerateWarpConfig(grpc::ServerContext* context,
                                    const pcore::GenerateWarpConfigRequest* request,
                                    pcore::WarpGenerationResponse* response) override;
    grpc::Status UrlTest(grpc::ServerContext* context, const pcore::UrlTestRequest* request,
                         pcommon::Response* response) override;
    grpc::Status LogListener(grpc::ServerContext* context, const pcore::LogRequest* request,
                             grpc::ServerWriter<pcore::LogMessage>* writer) override;
    grpc::Status MainOutboundsInfo(grpc::ServerContext* context, const pcommon::Empty* request,
                                   grpc::ServerWriter<pcore::OutboundGroupList>* writer) override;

private:
    bool authorized(grpc::ServerContext* context, const char* method);
    std::optional<std::string> takeFailure(const std::string& method);
    // Joins two reasons to give up: m_stopping ends the calls of the whole service, IsCancelled
    // just the one call that owns this context.
    bool gone(grpc::ServerContext* context) const { return m_stopping || context->IsCancelled(); }
    EngineOptions options() const;

    const std::string m_secret;
    const PathGuard m_paths;
    // Kept by reference, so the log must outlive the service.
    CoreLog& m_log;
    const WarpGenerator m_warp;
    OutboundBoard m_board;
    // Atomic because gone() reads it without taking m_mutex.
    std::atomic<bool> m_stopping = false;

    // Mutable so that a const method such as options() can lock it.
    mutable std::mutex m_mutex;
    EngineOptions m_options;
    std::map<std::string, std::string> m_failures;
};

}  // namespace quillon::platform::pelmark
