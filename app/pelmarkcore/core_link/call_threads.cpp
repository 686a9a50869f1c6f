#include "pelmarkcore/core_link/call_threads.hpp"

#include <grpcpp/client_context.h>
#include <grpcpp/completion_queue.h>
#include <grpcpp/support/status.h>

#include <algorithm>
#include <exception>

namespace quillon {

CallThreads& CallThreads::instance() {
    static CallThreads threads;
    return threads;
}

CallThreads::~CallThreads() {
    std::vector<std::thread> threads;
    std::deque<Call> unstarted;
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        for (auto& context : m_running) context->TryCancel();
        for (auto* call : m_started) call->context().TryCancel();
        unstarted.swap(m_queued);
        threads.swap(m_threads);
    }
    const grpc::Status ending(grpc::StatusCode::CANCELLED, "the application is ending");
    for (auto& call : unstarted)
        if (call.starts) end(*call.starts, &ending);
    m_wake.notify_all();
    for (auto& thread : threads) thread.join();
    // The cancelled asynchronous calls still report; each must be gone
    // before gRPC's own teardown. A gRPC that no longer answers is not
    // waited for.
    std::unique_lock lock(m_mutex);
    const bool ended =
        m_ended.wait_for(lock, std::chrono::seconds(5), [this] { return m_open == 0; });
    if (!m_queue) return;
    m_queue->Shutdown();
    lock.unlock();
    if (ended) {
        m_queueReader.join();
        m_queue.reset();
    } else {
        // A call gRPC never ends keeps the queue open: left to the exit.
        m_queueReader.detach();
        (void)m_queue.release();
    }
}

bool CallThreads::start(std::shared_ptr<grpc::ClientContext> context, std::function<void()> work) {
    {
        std::lock_guard lock(m_mutex);
        if (m_closing) return false;
        enqueueLocked(Call{std::move(context), std::move(work)});
    }
    m_wake.notify_one();
    return true;
}

void CallThreads::enqueueLocked(Call call) {
    m_queued.push_back(std::move(call));
    // Every call has a thread of its own: a stream may run for hours.
    if (m_idle >= m_queued.size()) return;
    try {
        m_threads.emplace_back([this] { serve(); });
    } catch (...) {
        m_queued.pop_back();
        throw;
    }
}

bool CallThreads::startAsync(Completion& call, std::function<void(grpc::CompletionQueue&)> begin) {
    {
        std::lock_guard lock(m_mutex);
        if (m_closing) return false;
        if (!m_queue) {
            m_queue = std::make_unique<grpc::CompletionQueue>();
            m_queueReader = std::thread([this] { readQueue(); });
        }
        grpc::CompletionQueue* queue = m_queue.get();
        auto work = [this, &call, begin = std::move(begin), queue] {
            // A call that fails at once ends inside `begin`. A call cancelled
            // before it starts ends as soon as it does.
            try {
                begin(*queue);
            } catch (const std::exception& e) {
                const grpc::Status failed(grpc::StatusCode::INTERNAL, e.what());
                end(call, &failed);
            } catch (...) {
                const grpc::Status failed(grpc::StatusCode::INTERNAL, "the call could not start");
                end(call, &failed);
            }
        };
        enqueueLocked(Call{nullptr, std::move(work), &call});
        m_started.insert(&call);
        ++m_open;
    }
    m_wake.notify_one();
    return true;
}

void CallThreads::end(Completion& call, const grpc::Status* unstarted) noexcept {
    {
        std::lock_guard lock(m_mutex);
        m_started.erase(&call);
    }
    if (unstarted)
        call.notStarted(*unstarted);
    else
        call.finished();
    std::lock_guard lock(m_mutex);
    --m_open;
    m_ended.notify_all();
}

std::size_t CallThreads::running() const {
    std::lock_guard lock(m_mutex);
    // An asynchronous call counts once, from its hand-over to its end.
    const auto blocking = std::ranges::count_if(m_queued, [](const Call& c) { return !c.starts; });
    return m_running.size() + std::size_t(blocking) + m_open;
}

void CallThreads::readQueue() {
    void* tag = nullptr;
    bool ok = false;
    // Blocks without a deadline: nothing wakes it but an answer or the end.
    while (m_queue->Next(&tag, &ok)) end(*static_cast<Completion*>(tag));
}

void CallThreads::serve() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_wake.wait(lock, [this] { return m_closing || !m_queued.empty(); });
        --m_idle;
        if (m_closing) return;
        Call call = std::move(m_queued.front());
        m_queued.pop_front();
        const auto running =
            call.starts ? m_running.end() : m_running.insert(m_running.end(), call.context);
        lock.unlock();
        call.work();
        call = {};
        lock.lock();
        if (running != m_running.end()) m_running.erase(running);
    }
}

}  // namespace quillon
