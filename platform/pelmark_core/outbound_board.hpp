#pragma once

#include "config_completer.hpp"
#include "pcore.pb.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillon::platform::pelmark {

struct ProbeTarget {
    std::string tag;
    std::string host;
    std::uint16_t port = 0;
};

// The outbound groups of the last completed configuration with the delay of
// each outbound's last test. Watchers wait for changes. Thread-safe.
class OutboundBoard {
public:
    // A delay above 65000 ms reads as a time-out to the app.
    static constexpr int kTimeoutDelay = 65535;

    // The outbounds of a newly completed configuration.
    void load(CompletedOutbounds outbounds);

    // The outbounds a test of `groupTag` measures (every proxy for the empty
    // tag). Throws std::invalid_argument when there is nothing to test.
    std::vector<ProbeTarget> targets(const std::string& groupTag) const;
    // A missing delay records a time-out.
    void record(const std::vector<std::pair<std::string, std::optional<int>>>& delays);

    // Waits up to `wait` for a version newer than `seen`; gives the list and
    // moves `seen` on, or nothing.
    std::optional<pcore::OutboundGroupList> waitNewer(std::uint64_t& seen,
                                                      std::chrono::milliseconds wait);
    // Wakes every watcher for good.
    void close();
    bool closed() const;

private:
    using Outbound = OutboundEntry;
    using Group = OutboundGroup;

    void changed();
    pcore::OutboundGroupList snapshot() const;
    int delayOf(const std::string& tag, int depth) const;
    std::string selectedOf(const Group& group, int depth) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, Outbound> m_outbounds;
    std::vector<Group> m_groups;
    std::uint64_t m_version = 1;
    bool m_closed = false;
};

}  // namespace quillon::platform::pelmark
