/*
 * Times TCP connects to a list of targets with a small pool of detached threads. The caller and
 * its workers share one heap-allocated run: workers claim indexes from it and write results back
 * under its mutex, while the caller waits for the count of finished targets, a deadline or
 * cancellation. The caller then takes a copy of whatever results exist, so a slow worker can
 * finish later without touching the caller's data.
 */
#include "delay_prober.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace quillon::platform::pelmark {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kMaxWorkers = 16;

std::optional<int> connectDelay(const ProbeTarget& target, std::chrono::milliseconds timeout) {
    // The clock starts before the name lookup, so a slow lookup leaves less time to connect,
    // though it is not part of the reported delay. The addresses found share this one deadline.
    const auto deadline = Clock::now() + timeout;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* addresses = nullptr;
    if (getaddrinfo(target.host.c_str(), std::to_string(target.port).c_str(), &hints, &addresses) != 0)
        return std::nullopt;
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(addresses, &freeaddrinfo);

    for (const addrinfo* address = addresses; address; address = address->ai_next) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return std::nullopt;
        const int fd = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                              address->ai_protocol);
        if (fd < 0) continue;
        const auto start = Clock::now();
        bool open = connect(fd, address->ai_addr, address->ai_addrlen) == 0;
        if (!open && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) == 1) {
                // A socket also becomes writable when the connect has failed, so SO_ERROR has to
                // tell the two outcomes apart.
                int error = 0;
                socklen_t size = sizeof error;
                open = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
            }
        }
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        close(fd);
        // Rounds up to whole milliseconds: 12300 microseconds give (12300 + 999) / 1000 = 13. The
        // minimum of 1 keeps a success apart from 0, which the outbound board does not count as an
        // answer.
        if (open) return std::max(1, static_cast<int>((took.count() + 999) / 1000));
    }
    return std::nullopt;
}

struct ProbeRun {
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<ProbeTarget> targets;
    std::vector<std::optional<int>> results;
    std::size_t next = 0;
    std::size_t done = 0;
};

}  // namespace

std::vector<std::optional<int>> DelayProber::probe(const std::vector<ProbeTarget>& targets,
                                                   const std::function<bool()>& cancelled) const {
    auto run = std::make_shared<ProbeRun>();
    run->targets = targets;
    run->results.resize(targets.size());
    const std::size_t workers = std::min(kMaxWorkers, targets.size());
    // Workers are detached: a name lookup cannot be interrupted, and a late
    // one must not hold up the answer. They own their share of the run.
    for (std::size_t i = 0; i < workers; ++i) {
        // The timeout is copied because a late worker may outlive the DelayProber.
        std::thread([run, timeout = m_timeout] {
            for (;;) {
                std::size_t index;
                {
                    std::lock_guard lock(run->mutex);
                    if (run->next == run->targets.size()) return;
                    index = run->next++;
                }
                // Runs without the lock so that workers connect in parallel; targets is not
                // changed once they have started.
                const auto delay = connectDelay(run->targets[index], timeout);
                {
                    std::lock_guard lock(run->mutex);
                    run->results[index] = delay;
                    ++run->done;
                }
                run->finished.notify_all();
            }
        }).detach();
    }
    // Rounds up the number of targets one worker may have to take in turn: 40 targets on 16
    // workers give (40 + 15) / 16 = 3 timeouts, plus half a second of slack.
    const auto rounds = workers == 0 ? 0 : (targets.size() + workers - 1) / workers;
    const auto deadline = Clock::now() + m_timeout * rounds + std::chrono::milliseconds(500);
    std::unique_lock lock(run->mutex);
    // Nothing signals a cancellation, so the wait wakes at least about every 50 ms to ask. With no
    // targets the loop is skipped and the result is empty.
    while (run->done < targets.size() && Clock::now() < deadline && !cancelled())
        run->finished.wait_for(lock, std::chrono::milliseconds(50));
    return run->results;
}

}  // namespace quillon::platform::pelmark
