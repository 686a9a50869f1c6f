#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace grpc {
class ClientContext;
}

namespace quillon {

// The threads on which blocking gRPC calls and stream reads run, so the UI
// thread never waits on the engine. Each call gets a thread to itself for
// as long as it runs; a thread whose call has ended waits for the next one,
// so a call seldom pays for starting a thread. When the process ends, calls
// still running are cancelled and waited for.
class CallThreads {
public:
    static CallThreads& instance();

    CallThreads() = default;
    CallThreads(const CallThreads&) = delete;
    CallThreads& operator=(const CallThreads&) = delete;
    ~CallThreads();

    // Runs `work` on a thread that has nothing else to do; `context` is the
    // call it makes. False, and nothing runs, once the process is ending.
    bool start(std::shared_ptr<grpc::ClientContext> context, std::function<void()> work);

    // How many calls have not finished yet.
    std::size_t running() const;

private:
    struct Call {
        std::shared_ptr<grpc::ClientContext> context;
        std::function<void()> work;
    };
    void serve();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Call> m_queued;
    std::list<std::shared_ptr<grpc::ClientContext>> m_running;
    std::vector<std::thread> m_threads;
    std::size_t m_idle = 0;
    bool m_closing = false;
};

}  // namespace quillon
