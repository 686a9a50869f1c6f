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
class Status;
}  // namespace grpc

namespace quillon {

// The threads on which gRPC calls run, so the UI thread never waits on the
// engine. A blocking call or stream read gets a thread to itself for as long
// as it runs; a thread whose call has ended waits for the next one, so a call
// seldom pays for starting a thread. Asynchronous calls are started on such a
// waiting thread too (starting one is most of gRPC's work for a call: the
// caller only hands it over) and end on the one thread that reads their
// completion queue; that thread sleeps until an answer comes (gRPC's callback
// form would start readers of its own that wake every second whether or not a
// call is out). When the process ends, calls still running are cancelled and
// waited for.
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
        // Runs once instead of `finished` when the call could not be
        // started (the process is ending, or starting it threw); it may
        // delete the completion.
        virtual void notStarted(const grpc::Status& why) noexcept = 0;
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

    // Starts an asynchronous call on a waiting thread: `begin` makes it on
    // the queue it is given, with its end tagged `call.tag()`. From here
    // `call` hears either `finished` or `notStarted`. False, and nothing
    // runs, once the process is ending.
    bool startAsync(Completion& call, std::function<void(grpc::CompletionQueue&)> begin);

    // How many calls have not finished yet.
    std::size_t running() const;

private:
    struct Call {
        // The blocking call's; none for the start of an asynchronous call.
        std::shared_ptr<grpc::ClientContext> context;
        std::function<void()> work;
        // The asynchronous call `work` starts, told when it never runs.
        Completion* starts = nullptr;
    };
    // With the lock held; throws, queueing nothing, when no thread can run it.
    void enqueueLocked(Call call);
    void serve();
    void readQueue();
    // Counts the call out and runs its `finished`, or its `notStarted` with
    // `unstarted` when given.
    void end(Completion& call, const grpc::Status* unstarted = nullptr) noexcept;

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
