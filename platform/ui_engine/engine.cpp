/*
 * Carries channel messages both ways between the host program and the application library through
 * one shared State. The library calls in through a C function table, the host through a
 * HostMessenger, and both kinds of send end in deliver, which posts the message to the UI loop and
 * looks up the receiver's handler there. Queued messages and the messenger hold the State weakly,
 * so they may outlast the engine. The table's engine pointer is the State itself, so the functions
 * that take it need a living engine.
 */
#include "ui_engine/engine.hpp"

#include "ui_engine/standard_method_codec.hpp"

#include <QWidget>

#include <map>
#include <vector>

namespace quillon::platform {
namespace {
// Names the receiving end of a message and indexes State::handlers: host is 0, library is 1.
enum class Side { host, library };
}

// Shared so that apiSend, which has only a raw pointer, can get a weak one through weak_from_this
// for the queued message.
struct Engine::State : std::enable_shared_from_this<Engine::State> {
    QWidget* view = nullptr;
    PluginRegistry* registry = nullptr;
    std::map<QString, BinaryMessageHandler> handlers[2];
    QuillonEngineApi api{};
    // Test switch: calls of the library that the host's answer never
    // reaches, as "channel#method" (QUILLON_ENGINE_UNANSWERED_CALL).
    QString unansweredChannel;
    QString unansweredMethod;
    std::vector<BinaryReply> unanswered;
};

}  // namespace quillon::platform

struct QuillonResponse {
    quillon::platform::BinaryReply reply;
};

namespace quillon::platform {
namespace {

using State = Engine::State;

// Matches only messages from the library to the host. The cheap channel comparison comes first, so
// other channels are never decoded here; bytes that are not a standard method call count as no
// match.
bool goesUnanswered(const State& state, Side side, const QString& channel,
                    const QByteArray& message) {
    if (side != Side::host || state.unansweredChannel.isEmpty() ||
        channel != state.unansweredChannel)
        return false;
    try {
        return StandardMethodCodec::instance().decodeMethodCall(message).method ==
               state.unansweredMethod;
    } catch (const CodecError&) {
        return false;
    }
}

// Hands a message to `side`'s handler of the channel in a later turn of the
// UI loop; without a handler the sender hears nothing back.
void deliver(std::weak_ptr<State> weak, Side side, QString channel, QByteArray message,
             BinaryReply reply) {
    // Gives a sender that wants no answer a reply that does nothing, so the code below can call it
    // without a check.
    if (!reply) reply = [](auto) {};
    postToUiThread([weak, side, channel = std::move(channel), message = std::move(message),
                    reply = std::move(reply)]() {
        // The lock also keeps the State alive until the handler returns, even if that handler
        // destroys the engine.
        auto state = weak.lock();
        // Made only for a reply that goes out: dropped unanswered, it still
        // answers once, with nothing.
        auto answerOnce = [&reply] { return uiThreadReply(reply); };
        if (!state) {
            answerOnce();
            return;
        }
        auto& table = state->handlers[static_cast<int>(side)];
        auto it = table.find(channel);
        if (it == table.end()) {
            answerOnce()(std::nullopt);
            return;
        }
        // A handler may replace itself while it runs.
        BinaryMessageHandler handler = it->second;
        if (goesUnanswered(*state, side, channel, message)) {
            // Kept and never called, so nothing reaches the library, not even
            // when the engine goes.
            state->unanswered.push_back(reply);
            // The host's handler still runs with all its effects; only its answer is discarded.
            handler(message, [](auto) {});
            return;
        }
        handler(message, answerOnce());
    });
}

// Replacing or erasing an entry destroys the stored copy, which for a library handler may run its
// release callback right here. If deliver is just running that handler, its own copy delays the
// release until the call ends.
void setHandler(State& state, Side side, const QString& channel, BinaryMessageHandler handler) {
    auto& table = state.handlers[static_cast<int>(side)];
    if (handler)
        table[channel] = std::move(handler);
    else
        table.erase(channel);
}

// The host's end: it sends to the library's handlers and installs the host's own. Once the State
// is gone, setMessageHandler does nothing.
class HostMessenger : public BinaryMessenger {
public:
    explicit HostMessenger(std::weak_ptr<State> state) : m_state(std::move(state)) {}

    void send(const QString& channel, const QByteArray& message, BinaryReply reply) override {
        deliver(m_state, Side::library, channel, message, std::move(reply));
    }

    void setMessageHandler(const QString& channel, BinaryMessageHandler handler) override {
        if (auto state = m_state.lock())
            setHandler(*state, Side::host, channel, std::move(handler));
    }

private:
    std::weak_ptr<State> m_state;
};

// Reverses the cast made in the Engine constructor, where api.engine is set to the State's
// address.
State* stateOf(QuillonEngine* engine) {
    return reinterpret_cast<State*>(engine);
}

void* apiView(QuillonEngine* engine) {
    return stateOf(engine)->view;
}

// The message is copied before this returns, so the caller's buffer need not outlive the call. The
// bytes passed to the reply function are valid only while that function runs.
void apiSend(QuillonEngine* engine, const char* channel, const uint8_t* data, size_t size,
             QuillonReplyFn reply, void* replyData) {
    BinaryReply onReply;
    if (reply) {
        onReply = [reply, replyData](std::optional<QByteArray> bytes) {
            if (bytes)
                reply(reinterpret_cast<const uint8_t*>(bytes->constData()),
                      static_cast<size_t>(bytes->size()), 1, replyData);
            else
                reply(nullptr, 0, 0, replyData);
        };
    }
    deliver(stateOf(engine)->weak_from_this(), Side::host, QString::fromUtf8(channel),
            QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
            std::move(onReply));
}

void apiSetHandler(QuillonEngine* engine, const char* channel, QuillonMessageFn handler,
                   void* handlerData, QuillonReleaseFn release) {
    BinaryMessageHandler wrapped;
    // A BinaryMessageHandler can be copied, so its copies share handlerData through one
    // shared_ptr. The deleter runs once, and also when handlerData is null.
    if (handler) {
        // Released with the last copy of the handler.
        std::shared_ptr<void> data(handlerData, [release](void* d) {
            if (release) release(d);
        });
        wrapped = [handler, data](const QByteArray& message, BinaryReply reply) {
            // Ownership passes to the library here and ends in apiRespond, which deletes the
            // response. The message bytes stay valid only during the handler call.
            auto* response = new QuillonResponse{std::move(reply)};
            handler(reinterpret_cast<const uint8_t*>(message.constData()),
                    static_cast<size_t>(message.size()), response, data.get());
        };
    } else if (release) {
        // With no handler nothing will hold the data, so it is released at once.
        release(handlerData);
    }
    setHandler(*stateOf(engine), Side::library, QString::fromUtf8(channel), std::move(wrapped));
}

// Ends the life of the response, so the pointer must not be used again. hasData of 1 with size 0
// answers with empty bytes, which is not the same as answering with nothing.
void apiRespond(QuillonResponse* response, const uint8_t* data, size_t size, int hasData) {
    if (!response) return;
    if (hasData)
        response->reply(
            QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    else
        response->reply(std::nullopt);
    delete response;
}

int apiHasPlugin(QuillonEngine* engine, const char* key) {
    auto* registry = stateOf(engine)->registry;
    return registry && registry->hasPlugin(QString::fromUtf8(key)) ? 1 : 0;
}

}  // namespace

Engine::Engine(QWidget* view) : m_state(std::make_shared<State>()) {
    m_messenger = std::make_shared<HostMessenger>(m_state);
    m_registry = std::make_unique<PluginRegistry>(m_messenger);
    m_state->view = view;
    m_state->registry = m_registry.get();
    const QString unanswered = qEnvironmentVariable("QUILLON_ENGINE_UNANSWERED_CALL");
    // Splits at the last '#', so "a#b#c" gives channel "a#b" and method "c". Without a '#', or
    // with nothing before it, the switch stays off.
    if (const qsizetype at = unanswered.lastIndexOf(QLatin1Char('#')); at > 0) {
        m_state->unansweredChannel = unanswered.left(at);
        m_state->unansweredMethod = unanswered.mid(at + 1);
    }
    auto& api = m_state->api;
    api.version = QUILLON_ENGINE_API_VERSION;
    api.struct_size = sizeof(QuillonEngineApi);
    api.engine = reinterpret_cast<QuillonEngine*>(m_state.get());
    api.view = apiView;
    api.send = apiSend;
    api.set_handler = apiSetHandler;
    api.respond = apiRespond;
    api.has_plugin = apiHasPlugin;
}

Engine::~Engine() {
    // Handlers go first: the library's release callbacks may still reach the registry.
    m_state->handlers[0].clear();
    m_state->handlers[1].clear();
    // Members are destroyed in reverse order, so the registry goes before this engine's hold on
    // the State. With the pointer null, apiHasPlugin answers 0 from here on.
    m_state->registry = nullptr;
}

const QuillonEngineApi* Engine::api() const {
    return &m_state->api;
}

}  // namespace quillon::platform
