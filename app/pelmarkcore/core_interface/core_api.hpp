#pragma once

#include "core/model/result.hpp"
#include "core/model/stream.hpp"
#include "pelmarkcore/core_interface/outbound_group.hpp"

#include <QString>

namespace quillon {

// The engine's log levels, numbered as the engine numbers them.
enum class CoreLogLevel { trace = 0, debug = 1, info = 2, warning = 3, error = 4, fatal = 5 };

struct CoreLogMessage {
    CoreLogLevel level = CoreLogLevel::trace;
    QString message;

    bool operator==(const CoreLogMessage&) const = default;
};

// The engine's answer to new options. `messageType` 0 ("EMPTY") is success.
struct CoreInfo {
    int coreState = 0;
    int messageType = 0;
    QString messageTypeName;
    QString message;

    bool operator==(const CoreInfo&) const = default;
};

// The engine's plain answer: code 0 ("OK") is success.
struct CoreResponse {
    int code = 0;
    QString codeName;
    QString message;

    bool operator==(const CoreResponse&) const = default;
};

struct CoreParseRequest {
    QString content;
    QString configPath;
    QString tempPath;
    bool debug = false;
};

// What the engine answers when asked for a WARP account. The access token
// and the WireGuard configuration are secrets: never log them.
struct WarpGenerationResult {
    QString accessToken;
    QString accountId;
    QString log;
    // The compact JSON form of the account's WireGuard configuration.
    QString wireguardConfig;

    bool operator==(const WarpGenerationResult&) const = default;
};

// One client of the engine's API. Unary calls give the answer or the call's
// GrpcError on the caller's event loop; streams deliver there too and cancel
// their call when the subscription ends. The implementation lives in the
// engine link library, loaded when the engine is first set up, so the
// library's start pays nothing for the RPC stack.
class CoreApi {
public:
    virtual ~CoreApi() = default;

    virtual Fallible<CoreInfo> changePelmarkSettings(QString settingsJson) const = 0;
    virtual Fallible<CoreResponse> parse(CoreParseRequest request) const = 0;
    virtual Fallible<WarpGenerationResult> generateWarpConfig(QString licenseKey, QString accountId,
                                                              QString accessToken) const = 0;
    virtual Fallible<CoreResponse> urlTest(QString tag) const = 0;
    virtual Stream<CoreLogMessage> logListener(CoreLogLevel level) const = 0;
    virtual Stream<OutboundGroups> mainOutboundsInfo() const = 0;
};

}  // namespace quillon
