#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

namespace quillon {

// Hands work from any thread to the event loop of the thread that made the
// relay. Once that thread's loop is gone (the application object or the
// thread ended), work is dropped instead.
class LoopRelay {
public:
    // The relay of the calling thread, made on first use.
    static std::shared_ptr<LoopRelay> current();

    LoopRelay(const LoopRelay&) = delete;
    LoopRelay& operator=(const LoopRelay&) = delete;
    ~LoopRelay();

    // Queues `work` on the relay's thread; false when it was dropped.
    bool post(std::function<void()> work);
    bool closed() const;

private:
    LoopRelay();
    void close();

    mutable std::mutex m_mutex;
    // Owned by the application object on the main thread, else by the thread.
    QObject* m_target = nullptr;
};

}  // namespace quillon
