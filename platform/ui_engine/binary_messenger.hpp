#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace quillon::platform {

// The answer to a message: bytes, or nothing when the other side has no
// handler for the channel or answered "not implemented".
using BinaryReply = std::function<void(std::optional<QByteArray> reply)>;
using BinaryMessageHandler = std::function<void(const QByteArray& message, BinaryReply reply)>;

// Carries byte messages between the host and the library, one channel name
// per conversation. Each side installs its own handlers; a message sent by one
// side reaches the other side's handler of that channel, always in a later
// turn of the UI event loop and on the UI thread. Every reply is delivered
// exactly once, on the UI thread, whichever thread answered.
class BinaryMessenger {
public:
    virtual ~BinaryMessenger() = default;

    // May be called from any thread; `reply` may be empty.
    virtual void send(const QString& channel, const QByteArray& message,
                      BinaryReply reply = {}) = 0;
    // On the UI thread; an empty handler removes the channel's handler.
    virtual void setMessageHandler(const QString& channel, BinaryMessageHandler handler) = 0;
};

// Runs `work` on the UI thread in a later turn of its event loop. Callable
// from any thread; dropped when there is no application object.
void postToUiThread(std::function<void()> work);

// Wraps `deliver` so that it runs at most once and on the UI thread, whatever
// thread calls it; when the last copy goes unanswered it answers nothing.
BinaryReply uiThreadReply(BinaryReply deliver);

}  // namespace quillon::platform
