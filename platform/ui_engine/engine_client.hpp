#pragma once

#include "ui_engine/binary_messenger.hpp"
#include "ui_engine/engine_api.h"

#include <memory>

class QWidget;

namespace quillon::platform {

// The library's side of the engine: a messenger over the engine's C table,
// the view and the plugin registry. Messages it sends reach the host's
// handlers; handlers it installs answer the host's messages.
//
// It keeps the reply of every message the host has not answered yet. When
// the library's end closes, or the engine's view goes, those replies are
// answered with nothing at once, so no caller waits for an answer that can
// no longer come; a later message is answered with nothing too.
class EngineClient : public BinaryMessenger {
public:
    // Null when the table is missing or older than this library understands.
    static std::shared_ptr<EngineClient> connect(const QuillonEngineApi* api);

    explicit EngineClient(const QuillonEngineApi* api);
    ~EngineClient() override;
    EngineClient(const EngineClient&) = delete;
    EngineClient& operator=(const EngineClient&) = delete;

    void send(const QString& channel, const QByteArray& message, BinaryReply reply = {}) override;
    void setMessageHandler(const QString& channel, BinaryMessageHandler handler) override;

    // Null once the view is gone.
    QWidget* view() const;
    bool hasPlugin(const QString& key) const;

    // The library's end goes (on the UI thread): its handlers are removed
    // and the replies still pending are answered with nothing before this
    // returns. Called by the destructor at the latest.
    void close();

    struct Link;

private:
    std::shared_ptr<Link> m_link;
};

}  // namespace quillon::platform
