/*
 * Keeps the current outbounds, their groups and last measured delays, and publishes them to
 * waiting readers. A new configuration or a batch of test results changes the state under one
 * mutex, then raises a version number and wakes the waiters, who receive a fresh snapshot when
 * their own version differs. Group selections and group delays are worked out from the members
 * while the snapshot is built, so they follow the latest results.
 */
#include "outbound_board.hpp"

#include "config_completer.hpp"
#include "core_log.hpp"

#include <algorithm>
#include <stdexcept>

namespace quillon::platform::pelmark {

namespace {
// Bounds the recursion between selectedOf() and delayOf(), so groups that contain each other
// cannot recurse forever.
constexpr int kMaxNesting = 8;
}

void OutboundBoard::load(CompletedOutbounds completed) {
    auto& outbounds = completed.byTag;
    {
        std::lock_guard lock(m_mutex);
        // An outbound that is still the same server keeps its last delay.
        // Both maps are in tag order: one walk pairs them.
        auto old = m_outbounds.begin();
        for (auto& [tag, entry] : outbounds) {
            while (old != m_outbounds.end() && old->first < tag) ++old;
            // Host, port and type must all match; a tag that now points to another server starts
            // without the old measurement.
            if (old != m_outbounds.end() && old->first == tag && old->second.host == entry.host &&
                old->second.port == entry.port && old->second.type == entry.type) {
                entry.delay = old->second.delay;
                entry.tested = old->second.tested;
            }
        }
        // Swapping leaves the old maps in the parameter, so they are freed after the lock is
        // released.
        m_outbounds.swap(outbounds);
        m_groups.swap(completed.groups);
    }
    // Must come after the scope above: changed() locks the same mutex, which is not recursive.
    changed();
}

std::vector<ProbeTarget> OutboundBoard::targets(const std::string& groupTag) const {
    std::lock_guard lock(m_mutex);
    if (m_outbounds.empty()) throw std::invalid_argument("there is no configuration to test yet");
    std::vector<std::string> tags;
    if (groupTag.empty()) {
        for (const auto& [tag, outbound] : m_outbounds) tags.push_back(tag);
    } else {
        const auto group = std::find_if(m_groups.begin(), m_groups.end(),
                                        [&](const Group& g) { return g.tag == groupTag; });
        if (group == m_groups.end())
            throw std::invalid_argument("there is no outbound group \"" + groupTag + "\"");
        tags = group->members;
    }
    std::vector<ProbeTarget> out;
    for (const auto& tag : tags) {
        // at() throws for an unknown tag, so a group's members must be keys of m_outbounds.
        const auto& outbound = m_outbounds.at(tag);
        // Groups and entries without a server address are left out, as there is nothing to connect
        // to.
        if (!outbound.host.empty() && outbound.port != 0 &&
            ConfigCompleter::isProxyType(outbound.type))
            out.push_back({tag, outbound.host, static_cast<std::uint16_t>(outbound.port)});
    }
    if (out.empty()) throw std::invalid_argument("the group has no outbound with a server to test");
    return out;
}

void OutboundBoard::record(const std::vector<std::pair<std::string, std::optional<int>>>& delays) {
    const auto now = std::chrono::system_clock::now();
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [tag, delay] : delays) {
            const auto it = m_outbounds.find(tag);
            if (it == m_outbounds.end()) continue;  // replaced by a newer configuration meanwhile
            // Clamping keeps a measured delay in the 1 to 65000 range that selectedOf() accepts: 0
            // becomes 1 and 70000 becomes 65000.
            it->second.delay = delay ? std::clamp(*delay, 1, 65000) : kTimeoutDelay;
            it->second.tested = now;
        }
    }
    changed();
}

// Returns at once if the caller is already behind. Several changes are merged into one list: a
// reader at version 3 may next see 6. Empty means either timeout or closing, which closed() tells
// apart, and leaves seen untouched.
std::optional<pcore::OutboundGroupList> OutboundBoard::waitNewer(std::uint64_t& seen,
                                                                 std::chrono::milliseconds wait) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, wait, [&] { return m_closed || m_version != seen; });
    if (m_closed || m_version == seen) return std::nullopt;
    seen = m_version;
    return snapshot();
}

void OutboundBoard::close() {
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
}

bool OutboundBoard::closed() const {
    std::lock_guard lock(m_mutex);
    return m_closed;
}

// Takes the lock itself, so callers must not hold it. The version rises under the lock so that a
// waiter cannot miss it between its check and its sleep.
void OutboundBoard::changed() {
    {
        std::lock_guard lock(m_mutex);
        ++m_version;
    }
    m_changed.notify_all();
}

// Needs m_mutex held and a group with at least one member, since front() is the last resort. For
// delays 0, 120 and 80 a urltest group yields the third member; on a tie the earlier one stays.
std::string OutboundBoard::selectedOf(const Group& group, int depth) const {
    if (group.type == "urltest") {
        // The fastest member that answered, as the engine would pick.
        std::string best;
        int bestDelay = 0;
        for (const auto& member : group.members) {
            const int delay = delayOf(member, depth + 1);
            if (delay > 0 && delay <= 65000 && (best.empty() || delay < bestDelay)) {
                best = member;
                bestDelay = delay;
            }
        }
        if (!best.empty()) return best;
    }
    return group.selected.empty() ? group.members.front() : group.selected;
}

// A group's delay is that of its selected member, followed down to a plain outbound. Past the
// nesting limit the group's own stored delay is used. An outbound of a group type must have an
// entry in m_groups, because the search result is dereferenced unchecked.
int OutboundBoard::delayOf(const std::string& tag, int depth) const {
    const auto& outbound = m_outbounds.at(tag);
    if (!ConfigCompleter::isGroupType(outbound.type) || depth > kMaxNesting) return outbound.delay;
    const auto group = std::find_if(m_groups.begin(), m_groups.end(),
                                    [&](const Group& g) { return g.tag == tag; });
    return delayOf(selectedOf(*group, depth + 1), depth + 1);
}

// Needs m_mutex held by the caller, as waitNewer() does, so that selections and delays come from
// the same state.
pcore::OutboundGroupList OutboundBoard::snapshot() const {
    pcore::OutboundGroupList list;
    for (const auto& group : m_groups) {
        auto* out = list.add_items();
        const auto selected = selectedOf(group, 0);
        out->set_tag(group.tag);
        out->set_type(group.type);
        out->set_selected(selected);
        out->set_selectable(group.type == "selector");
        // The selected member comes first: readers take it as the active proxy.
        auto members = group.members;
        // Stable, so the others keep their order: A, B, C with C selected becomes C, A, B.
        std::stable_partition(members.begin(), members.end(),
                              [&](const std::string& tag) { return tag == selected; });
        for (const auto& tag : members) {
            const auto& outbound = m_outbounds.at(tag);
            auto* item = out->add_items();
            item->set_tag(tag);
            item->set_type(outbound.type);
            item->set_tagdisplay(tag);
            item->set_host(outbound.host);
            item->set_port(outbound.port);
            item->set_isselected(tag == selected);
            item->set_isgroup(ConfigCompleter::isGroupType(outbound.type));
            item->set_isvisible(true);
            item->set_urltestdelay(delayOf(tag, 0));
            // A zero time point marks an outbound with no recorded test, so the field stays unset
            // instead of showing 1970.
            if (outbound.tested.time_since_epoch().count() != 0)
                setTimestamp(item->mutable_urltesttime(), outbound.tested);
        }
    }
    return list;
}

}  // namespace quillon::platform::pelmark
