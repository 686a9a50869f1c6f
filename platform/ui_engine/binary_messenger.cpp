/*
 * Queues work to the application object's thread and wraps replies so that one shared flag lets a
 * single answer through.
 */
#include "ui_engine/binary_messenger.hpp"

#include <QCoreApplication>

#include <atomic>
#include <memory>

namespace quillon::platform {

void postToUiThread(std::function<void()> work) {
    auto* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

namespace {

struct ReplyState {
    explicit ReplyState(BinaryReply d) : deliver(std::move(d)) {}
    ~ReplyState() {
        // The lambda copies deliver because this state is gone by the time the queued call runs.
        if (!answered.exchange(true) && deliver) postToUiThread([d = deliver] { d(std::nullopt); });
    }
    std::atomic<bool> answered{false};
    BinaryReply deliver;
};

}  // namespace

BinaryReply uiThreadReply(BinaryReply deliver) {
    auto state = std::make_shared<ReplyState>(std::move(deliver));
    return [state](std::optional<QByteArray> reply) {
        // The exchange tests and sets in one step, so of two threads answering together only one
        // posts.
        if (state->answered.exchange(true) || !state->deliver) return;
        postToUiThread([d = state->deliver, r = std::move(reply)] { d(r); });
    };
}

}  // namespace quillon::platform
