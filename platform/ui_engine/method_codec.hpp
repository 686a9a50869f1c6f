#pragma once

#include "ui_engine/method_call.hpp"

#include <QByteArray>

namespace quillon::platform {

// Turns calls and answers into bytes and back. Decoding refuses malformed or
// trailing data with CodecError; encoding refuses values of other kinds.
class MethodCodec {
public:
    virtual ~MethodCodec() = default;

    virtual QByteArray encodeMethodCall(const MethodCall& call) const = 0;
    virtual MethodCall decodeMethodCall(const QByteArray& message) const = 0;
    virtual QByteArray encodeSuccessEnvelope(const QVariant& result) const = 0;
    virtual QByteArray encodeErrorEnvelope(const MethodError& error) const = 0;
    // A success or error envelope; never "not implemented" (that has no bytes).
    virtual MethodResponse decodeEnvelope(const QByteArray& envelope) const = 0;
};

}  // namespace quillon::platform
