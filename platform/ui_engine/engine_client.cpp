/*
 * Gives the library a messenger on top of the engine's C table. An outgoing message leaves its
 * reply in PendingReplies under a number, which the host hands back to onReply; an incoming one
 * arrives in onMessage, whose ResponseToken carries the answer back. The Link holds the table
 * pointer and the installed channels under a mutex. Closing the client or losing the view first
 * clears that pointer and then answers the replies still pending with nothing.
 */
#include "ui_engine/engine_client.hpp"

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

namespace quillon::platform {

// What the client shares with the watch on the engine's view.
struct EngineClient::Link {
    // Guards api and handlers. send, setMessageHandler, close and hasPlugin copy api out and call
    // the table unlocked: set_handler can run release code at once, and if that called back into
    // the client it would block on a mutex already held.
    std::mutex mutex;
    // Null once the library's end closed or the engine went.
    const QuillonEngineApi* api = nullptr;
    // Channels this end has a handler on.
    std::set<QString> handlers;
    // Kept so that close can cut the connection, after which the view's end no longer concerns
    // this client.
    QMetaObject::Connection viewGone;
};

namespace {

// The replies the host has not answered yet. Each travels through the C table
// as a number, not as a pointer, so an answer that comes after its reply was
// dropped finds nothing.
class PendingReplies {
public:
    // One table for all clients in the library; the owner stored with each entry keeps their
    // replies apart.
    static PendingReplies& instance() {
        static PendingReplies replies;
        return replies;
    }

    void* add(const EngineClient::Link* owner, BinaryReply reply) {
        std::lock_guard lock(m_mutex);
        // Counts up before use, so the first number is 1 and a null key can stand for "no reply
        // wanted".
        const std::uintptr_t id = ++m_next;
        m_byId.emplace(id, Entry{owner, std::move(reply)});
        return reinterpret_cast<void*>(id);
    }

    // Finds and removes in one locked step, so a reply goes either to onReply or to takeAll, never
    // to both. An unknown number gives an empty reply.
    BinaryReply take(void* key) {
        std::lock_guard lock(m_mutex);
        const auto it = m_byId.find(reinterpret_cast<std::uintptr_t>(key));
        if (it == m_byId.end()) return {};
        BinaryReply reply = std::move(it->second.reply);
        m_byId.erase(it);
        return reply;
    }

    // Only collects the replies; the caller runs them after the lock is released, since a reply
    // may send again and reach add. The owner pointer is compared and never followed.
    std::vector<BinaryReply> takeAll(const EngineClient::Link* owner) {
        std::vector<BinaryReply> taken;
        std::lock_guard lock(m_mutex);
        for (auto it = m_byId.begin(); it != m_byId.end();) {
            if (it->second.owner != owner) {
                ++it;
                continue;
            }
            taken.push_back(std::move(it->second.reply));
            it = m_byId.erase(it);
        }
        return taken;
    }

private:
    struct Entry {
        const EngineClient::Link* owner;
        BinaryReply reply;
    };
    std::mutex m_mutex;
    std::uintptr_t m_next = 0;
    std::unordered_map<std::uintptr_t, Entry> m_byId;
};

// Without an application object there is no loop to post to, so the current thread counts as the
// UI thread.
bool onUiThread() {
    const auto* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// Answers with nothing before returning: whoever drops the replies is going
// away, and no later turn of the event loop may come.
void answerNothing(std::vector<BinaryReply> replies) {
    for (auto& reply : replies) {
        // On another thread the reply is posted instead, which keeps it on the UI thread.
        if (onUiThread())
            reply(std::nullopt);
        else
            postToUiThread([reply = std::move(reply)] { reply(std::nullopt); });
    }
}

void onReply(const uint8_t* data, size_t size, int hasData, void* replyData) {
    const BinaryReply reply = PendingReplies::instance().take(replyData);
    // Empty when close or the view's end has already answered this reply with nothing.
    if (!reply) return;
    if (hasData)
        reply(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    else
        reply(std::nullopt);
}

// Answers the host's message exactly once: by hand, or with nothing when
// the last copy of the reply goes unanswered.
class ResponseToken {
public:
    // Takes over the duty to answer the response. The copies of one reply share a token, so its
    // destructor runs when the last of them goes.
    ResponseToken(const QuillonEngineApi* api, QuillonResponse* response)
        : m_respond(api->respond), m_response(response) {}
    ~ResponseToken() { answer(std::nullopt); }

    void answer(const std::optional<QByteArray>& bytes) {
        // The exchange lets the first caller win, from whichever thread. After an answer by hand
        // the destructor finds null here and sends nothing more.
        QuillonResponse* r = m_response.exchange(nullptr);
        if (!r) return;
        if (bytes)
            m_respond(r, reinterpret_cast<const uint8_t*>(bytes->constData()),
                      static_cast<size_t>(bytes->size()), 1);
        else
            m_respond(r, nullptr, 0, 0);
    }

private:
    // Copied: the answer may come after the engine's table is gone.
    decltype(QuillonEngineApi::respond) m_respond;
    std::atomic<QuillonResponse*> m_response;
};

// Travels through the table as handler_data. The host's side holds it and gives it back to
// onRelease, which deletes it.
struct HandlerData {
    BinaryMessageHandler handler;
    const QuillonEngineApi* api;
};

// Copies the bytes, so the handler may keep the message after this call. It may also keep the
// reply and answer later; if it keeps no copy, the message is answered with nothing on return.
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
    // A table larger than the one known here is accepted, a shorter one is not, as reading its
    // last fields would run past its end.
    if (!api || api->version < 1 || api->struct_size < sizeof(QuillonEngineApi)) return nullptr;
    return std::make_shared<EngineClient>(api);
}

// Calls the table without checking it, so api must be valid; connect makes that check.
EngineClient::EngineClient(const QuillonEngineApi* api) : m_link(std::make_shared<Link>()) {
    m_link->api = api;
    // The engine goes with its view, and its table with it.
    if (auto* view = static_cast<QWidget*>(api->view(api->engine))) {
        m_link->viewGone =
            QObject::connect(view, &QObject::destroyed, [weak = std::weak_ptr<Link>(m_link)] {
                // Held weakly, so the connection does not keep the Link alive after the client.
                const auto link = weak.lock();
                if (!link) return;
                {
                    std::lock_guard lock(link->mutex);
                    link->api = nullptr;
                    // The channels are only forgotten, not removed through set_handler: the engine
                    // went before its view's destroyed signal.
                    link->handlers.clear();
                }
                answerNothing(PendingReplies::instance().takeAll(link.get()));
            });
    }
}

EngineClient::~EngineClient() { close(); }

// May be called again: the second call finds no table, no channels and no pending replies. The
// table pointer is cleared before the replies run, so a reply that sends again is answered with
// nothing rather than reaching the host.
void EngineClient::close() {
    const QuillonEngineApi* api = nullptr;
    std::set<QString> handlers;
    {
        std::lock_guard lock(m_link->mutex);
        api = std::exchange(m_link->api, nullptr);
        handlers = std::exchange(m_link->handlers, {});
    }
    QObject::disconnect(m_link->viewGone);
    if (api)
        for (const QString& channel : handlers)
            api->set_handler(api->engine, channel.toUtf8().constData(), nullptr, nullptr, nullptr);
    answerNothing(PendingReplies::instance().takeAll(m_link.get()));
}

void EngineClient::send(const QString& channel, const QByteArray& message, BinaryReply reply) {
    const QuillonEngineApi* api = nullptr;
    {
        std::lock_guard lock(m_link->mutex);
        api = m_link->api;
    }
    if (!api) {
        // Posted rather than called, so the reply does not run inside send.
        if (reply) postToUiThread([reply = std::move(reply)] { reply(std::nullopt); });
        return;
    }
    const QByteArray name = channel.toUtf8();
    // The reply is stored before the message leaves, so its number is already known when an answer
    // arrives.
    void* key = reply ? PendingReplies::instance().add(m_link.get(), std::move(reply)) : nullptr;
    api->send(api->engine, name.constData(), reinterpret_cast<const uint8_t*>(message.constData()),
              static_cast<size_t>(message.size()), key ? onReply : nullptr, key);
}

// Records the channel under the lock, so that close knows which handlers to remove. Does nothing
// once the table is gone.
void EngineClient::setMessageHandler(const QString& channel, BinaryMessageHandler handler) {
    const QuillonEngineApi* api = nullptr;
    {
        std::lock_guard lock(m_link->mutex);
        api = m_link->api;
        if (!api) return;
        if (handler)
            m_link->handlers.insert(channel);
        else
            m_link->handlers.erase(channel);
    }
    const QByteArray name = channel.toUtf8();
    if (!handler) {
        api->set_handler(api->engine, name.constData(), nullptr, nullptr, nullptr);
        return;
    }
    // The new HandlerData belongs to the registration; replacing or removing the handler leads to
    // onRelease.
    api->set_handler(api->engine, name.constData(), onMessage,
                     new HandlerData{std::move(handler), api}, onRelease);
}

QWidget* EngineClient::view() const {
    std::lock_guard lock(m_link->mutex);
    return m_link->api ? static_cast<QWidget*>(m_link->api->view(m_link->api->engine)) : nullptr;
}

bool EngineClient::hasPlugin(const QString& key) const {
    const QuillonEngineApi* api = nullptr;
    {
        std::lock_guard lock(m_link->mutex);
        api = m_link->api;
    }
    return api && api->has_plugin(api->engine, key.toUtf8().constData()) != 0;
}

}  // namespace quillon::platform
