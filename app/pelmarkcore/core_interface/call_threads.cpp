/*
 * Gives each piece of blocking work its own thread and keeps the threads in a list under
 * `m_mutex`; finished ones are joined at the next `start` or at destruction.
 */
#include "pelmarkcore/core_interface/call_threads.hpp"

#include <grpcpp/client_context.h>

namespace quillon {

CallThreads& CallThreads::instance() {
    static CallThreads threads;
    return threads;
}

CallThreads::~CallThreads() {
    std::list<Call> calls;
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        for (auto& call : m_calls) call.context->TryCancel();
        calls.swap(m_calls);
    }
    // Joined without the lock, because each thread takes it to mark its call done. The swap keeps
    // the list nodes, so the iterator a thread holds stays valid.
    for (auto& call : calls) call.thread.join();
}

bool CallThreads::start(std::shared_ptr<grpc::ClientContext> context, std::function<void()> work) {
    std::lock_guard lock(m_mutex);
    if (m_closing) return false;
    reapFinished();
    auto call = m_calls.insert(m_calls.end(), Call{std::move(context), {}, false});
    // The lock is still held, so the thread cannot mark its call done before `thread` is assigned.
    call->thread = std::thread([this, call, work = std::move(work)] {
        work();
        std::lock_guard done(m_mutex);
        call->done = true;
    });
    return true;
}

std::size_t CallThreads::running() const {
    std::lock_guard lock(m_mutex);
    std::size_t count = 0;
    for (const auto& call : m_calls) count += !call.done;
    return count;
}

void CallThreads::reapFinished() {
    for (auto it = m_calls.begin(); it != m_calls.end();) {
        if (!it->done) {
            ++it;
            continue;
        }
        // Its thread only has to return from the function; it holds no lock.
        it->thread.join();
        it = m_calls.erase(it);
    }
}

}  // namespace quillon
