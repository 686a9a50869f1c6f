#pragma once

#include "ui_engine/method_codec.hpp"

#include <nlohmann/json.hpp>

namespace quillon::platform {

// The JSON codec of event channels: a call is {"method": …, "args": …}, a
// success envelope [result], an error envelope [code, message, details].
class JsonMethodCodec : public MethodCodec {
public:
    static const JsonMethodCodec& instance();

    QByteArray encodeMethodCall(const MethodCall& call) const override;
    MethodCall decodeMethodCall(const QByteArray& message) const override;
    QByteArray encodeSuccessEnvelope(const QVariant& result) const override;
    QByteArray encodeErrorEnvelope(const MethodError& error) const override;
    MethodResponse decodeEnvelope(const QByteArray& envelope) const override;

    static nlohmann::json toJson(const QVariant& value);
    static QVariant fromJson(const nlohmann::json& value);
};

}  // namespace quillon::platform
