#pragma once

#include "ui_engine/binary_messenger.hpp"
#include "ui_engine/method_codec.hpp"

namespace quillon::platform {

// The answer callback of one method call. Copies share one answer: the first
// of success, error or notImplemented wins and later ones are ignored. Any
// thread may answer; the caller hears it on the UI thread.
class MethodResult {
public:
    MethodResult(BinaryReply reply, const MethodCodec& codec)
        : m_reply(std::move(reply)), m_codec(&codec) {}

    void success(const QVariant& value = {}) const;
    void error(const QString& code, std::optional<QString> message = std::nullopt,
               const QVariant& details = {}) const;
    void notImplemented() const;

private:
    BinaryReply m_reply;
    const MethodCodec* m_codec;
};

}  // namespace quillon::platform
