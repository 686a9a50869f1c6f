#include "ui_engine/engine_client.hpp"

#include <QWidget>

#include <atomic>
#include <memory>

namespace quillon::platform {
namespace {

void onReply(const uint8_t* data, size_t size, int hasData, void* replyData) {
    std::unique_ptr<BinaryReply> reply(static_cast<BinaryReply*>(replyData));
    if (hasData)
        (*reply)(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    else
        (*reply)(std::nullopt);
}

struct HandlerData {
    BinaryMessageHandler handler;
    const QuillonEngineApi* api;
};

// Answers the host's message exactly once: by hand, or with nothing when
// the last copy of the reply goes unanswered.
class ResponseToken {
public:
    ResponseToken(const QuillonEngineApi* api, QuillonResponse* response)
        : m_api(api), m_response(response) {}
    ~ResponseToken() { answer(std::nullopt); }

    void answer(const std::optional<QByteArray>& bytes) {
        QuillonResponse* r = m_response.exchange(nullptr);
        if (!r) return;
        if (bytes)
            m_api->respond(r, reinterpret_cast<const uint8_t*>(bytes->constData()),
                           static_cast<size_t>(bytes->size()), 1);
        else
            m_api->respond(r, nullptr, 0, 0);
    }

private:
    const QuillonEngineApi* m_api;
    std::atomic<QuillonResponse*> m_response;
};

void onMessage(const uint8_t* data, size_t size, QuillonResponse* response, void* handlerData) {
    auto* h = static_cast<HandlerData*>(handlerData);
    auto token = std::make_shared<ResponseToken>(h->api, response);
    h->handler(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
               [token](std::optional<QByteArray> bytes) { token->answer(bytes); });
}

void onRelease(void* handlerData) {
    delete static_cast<HandlerData*>(handlerData);
}

}  // namespace

std::shared_ptr<EngineClient> EngineClient::connect(const QuillonEngineApi* api) {
    if (!api || api->version < 1 || api->struct_size < sizeof(QuillonEngineApi)) return nullptr;
    return std::make_shared<EngineClient>(api);
}

void EngineClient::send(const QString& channel, const QByteArray& message, BinaryReply reply) {
    const QByteArray name = channel.toUtf8();
    QuillonReplyFn replyFn = reply ? onReply : nullptr;
    void* replyData = reply ? new BinaryReply(std::move(reply)) : nullptr;
    m_api->send(m_api->engine, name.constData(),
                reinterpret_cast<const uint8_t*>(message.constData()),
                static_cast<size_t>(message.size()), replyFn, replyData);
}

void EngineClient::setMessageHandler(const QString& channel, BinaryMessageHandler handler) {
    const QByteArray name = channel.toUtf8();
    if (!handler) {
        m_api->set_handler(m_api->engine, name.constData(), nullptr, nullptr, nullptr);
        return;
    }
    m_api->set_handler(m_api->engine, name.constData(), onMessage,
                       new HandlerData{std::move(handler), m_api}, onRelease);
}

QWidget* EngineClient::view() const {
    return static_cast<QWidget*>(m_api->view(m_api->engine));
}

bool EngineClient::hasPlugin(const QString& key) const {
    return m_api->has_plugin(m_api->engine, key.toUtf8().constData()) != 0;
}

}  // namespace quillon::platform
