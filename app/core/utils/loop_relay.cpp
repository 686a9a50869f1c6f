/*
 * Keeps one relay per thread, whose target object lives on that thread and receives the work as
 * queued calls. Destroying the target closes the relay, and the mutex orders that against post()
 * on other threads.
 */
#include "core/utils/loop_relay.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace quillon {

namespace {

struct ThreadSlot {
    std::shared_ptr<LoopRelay> relay;
    QPointer<QObject> ownTarget;  // set when the thread owns the target
    ~ThreadSlot() { delete ownTarget.data(); }
};

}  // namespace

std::shared_ptr<LoopRelay> LoopRelay::current() {
    thread_local ThreadSlot slot;
    // A closed relay is replaced, so a call after its target was destroyed gets a fresh one.
    if (slot.relay && !slot.relay->closed()) return slot.relay;
    std::shared_ptr<LoopRelay> relay(new LoopRelay());
    auto* target = new QObject();
    auto* app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread())
        target->setParent(app);
    else
        slot.ownTarget = target;
    // Posted work that has not run yet is discarded with the target.
    QObject::connect(target, &QObject::destroyed, [weak = std::weak_ptr<LoopRelay>(relay)] {
        if (auto r = weak.lock()) r->close();
    });
    relay->m_target = target;
    slot.relay = relay;
    return relay;
}

LoopRelay::LoopRelay() = default;

LoopRelay::~LoopRelay() = default;

bool LoopRelay::post(std::function<void()> work) {
    std::lock_guard lock(m_mutex);
    if (!m_target) return false;
    // Still under the lock, so the target can't go between the test and this call. The call is
    // queued even on the relay's own thread, so `work` never runs with the mutex held.
    QMetaObject::invokeMethod(m_target, std::move(work), Qt::QueuedConnection);
    return true;
}

bool LoopRelay::closed() const {
    std::lock_guard lock(m_mutex);
    return m_target == nullptr;
}

void LoopRelay::close() {
    std::lock_guard lock(m_mutex);
    m_target = nullptr;
}

}  // namespace quillon
