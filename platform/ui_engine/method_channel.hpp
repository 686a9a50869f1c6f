#pragma once

#include "ui_engine/binary_messenger.hpp"
#include "ui_engine/method_result.hpp"
#include "ui_engine/standard_method_codec.hpp"

#include <QCoroTask>

#include <memory>

namespace quillon::platform {

// Method calls on one named channel of a messenger. Both sides use the same
// class: one installs a handler, the other invokes methods.
class MethodChannel {
public:
    using Handler = std::function<void(const MethodCall& call, MethodResult result)>;
    using ResponseCallback = std::function<void(const MethodResponse& response)>;

    MethodChannel(std::shared_ptr<BinaryMessenger> messenger, QString name,
                  const MethodCodec& codec = StandardMethodCodec::instance());

    const QString& name() const { return m_name; }
    const MethodCodec& codec() const { return *m_codec; }

    // Calls that cannot be decoded, and every call while no handler is set,
    // are answered "not implemented". An empty handler removes it.
    void setMethodCallHandler(Handler handler);

    // The response arrives once on the UI thread. Throws CodecError when the
    // arguments are of a kind the codec cannot carry.
    void invokeMethod(const QString& method, const QVariant& arguments = {},
                      ResponseCallback onResponse = {}) const;
    QCoro::Task<MethodResponse> call(const QString& method, const QVariant& arguments = {}) const;

private:
    std::shared_ptr<BinaryMessenger> m_messenger;
    QString m_name;
    const MethodCodec* m_codec;
};

}  // namespace quillon::platform
