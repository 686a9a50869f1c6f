#pragma once

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace grpc {
class ClientContext;
}

namespace quillon {

// The threads on which blocking gRPC calls and stream reads run, one per
// call, so the UI thread never waits on the engine. When the process ends,
// calls still running are cancelled and waited for.
class CallThreads {
public:
    static CallThreads& instance();

    CallThreads() = default;
    CallThreads(const CallThreads&) = delete;
    CallThreads& operator=(const CallThreads&) = delete;
    ~CallThreads();

    // Runs `work` on a thread of its own; `context` is the call it makes.
    // False, and nothing runs, once the process is ending.
    bool start(std::shared_ptr<grpc::ClientContext> context, std::function<void()> work);

    // How many calls have not finished yet.
    std::size_t running() const;

private:
    struct Call {
        std::shared_ptr<grpc::ClientContext> context;
        std::thread thread;
        bool done = false;
    };
    void reapFinished();

    mutable std::mutex m_mutex;
    std::list<Call> m_calls;
    bool m_closing = false;
};

}  // namespace quillon
