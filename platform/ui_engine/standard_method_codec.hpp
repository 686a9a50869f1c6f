#pragma once

#include "ui_engine/method_codec.hpp"

namespace quillon::platform {

// The standard codec: a compact binary form of the channel values, used by
// method channels unless another codec is given.
class StandardMethodCodec : public MethodCodec {
public:
    static const StandardMethodCodec& instance();

    QByteArray encodeMethodCall(const MethodCall& call) const override;
    MethodCall decodeMethodCall(const QByteArray& message) const override;
    QByteArray encodeSuccessEnvelope(const QVariant& result) const override;
    QByteArray encodeErrorEnvelope(const MethodError& error) const override;
    MethodResponse decodeEnvelope(const QByteArray& envelope) const override;

    // A single value, as the message codec underneath.
    static QByteArray encodeValue(const QVariant& value);
    static QVariant decodeValue(const QByteArray& message);
};

}  // namespace quillon::platform
