#pragma once

#include "ui_engine/binary_messenger.hpp"
#include "ui_engine/engine_api.h"

class QWidget;

namespace quillon::platform {

// The library's side of the engine: a messenger over the engine's C table,
// the view and the plugin registry. Messages it sends reach the host's
// handlers; handlers it installs answer the host's messages.
class EngineClient : public BinaryMessenger {
public:
    // Null when the table is missing or older than this library understands.
    static std::shared_ptr<EngineClient> connect(const QuillonEngineApi* api);

    explicit EngineClient(const QuillonEngineApi* api) : m_api(api) {}

    void send(const QString& channel, const QByteArray& message, BinaryReply reply = {}) override;
    void setMessageHandler(const QString& channel, BinaryMessageHandler handler) override;

    QWidget* view() const;
    bool hasPlugin(const QString& key) const;

private:
    const QuillonEngineApi* m_api;
};

}  // namespace quillon::platform
