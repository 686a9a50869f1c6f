#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

namespace grpc {
class ClientContext;
class CompletionQueue;
}  // namespace grpc

namespace quillon {

// The threads on which gRPC calls run, so the UI thread never waits on the
// engine. A blocking call or stream read gets a thread to itself for as long
// as it runs; a thread whose call has ended waits for the next one, so a call
// seldom pays for starting a thread. Asynchronous calls are started by their
// caller and end on the one thread that reads their completion queue, which
// spares each call a hand over to a thread of its own; that thread sleeps
// until an answer comes (gRPC's callback form would start readers of its
// own that wake every second whether or not a call is out). When the
// process ends, calls still running are cancelled and waited for.
class CallThreads {
public:
    // An asynchronous call.
    class Completion {
    public:
        virtual ~Completion() = default;
        virtual grpc::ClientContext& context() = 0;
        // Runs once, on the queue's thread, when the call has ended; it may
        // delete the completion.
        virtual void finished() noexcept = 0;
        // The tag of the call's end on the queue.
        void* tag() { return this; }
    };

    static CallThreads& instance();

    CallThreads() = default;
    CallThreads(const CallThreads&) = delete;
    CallThreads& operator=(const CallThreads&) = delete;
    ~CallThreads();

    // Runs `work` on a thread that has nothing else to do; `context` is the
    // call it makes. False, and nothing runs, once the process is ending.
    bool start(std::shared_ptr<grpc::ClientContext> context, std::function<void()> work);

    // Starts an asynchronous call on the calling thread: `begin` makes it on
    // the queue it is given, with its end tagged `call.tag()`. False, and
    // nothing runs, once the process is ending.
    bool startAsync(Completion& call, const std::function<void(grpc::CompletionQueue&)>& begin);

    // How many calls have not finished yet.
    std::size_t running() const;

private:
    struct Call {
        std::shared_ptr<grpc::ClientContext> context;
        std::function<void()> work;
    };
    void serve();
    void readQueue();
    // Counts the call out and runs its `finished`.
    void end(Completion& call) noexcept;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Call> m_queued;
    std::list<std::shared_ptr<grpc::ClientContext>> m_running;
    std::vector<std::thread> m_threads;
    std::size_t m_idle = 0;
    bool m_closing = false;

    std::condition_variable m_ended;
    std::unordered_set<Completion*> m_started;
    // Started and not yet through `finished`.
    std::size_t m_open = 0;
    // Made with the first asynchronous call.
    std::unique_ptr<grpc::CompletionQueue> m_queue;
    std::thread m_queueReader;
};

}  // namespace quillon
