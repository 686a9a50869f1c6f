#pragma once

#include <QByteArray>

#include <optional>
#include <utility>

namespace quillon {

// The tunnel's traffic counters: the increase since the previous reply and
// the totals the tunnel reported.
struct VPNManagerTrafficStats {
    qint64 uplink = 0;
    qint64 downlink = 0;
    qint64 uplinkTotal = 0;
    qint64 downlinkTotal = 0;

    bool operator==(const VPNManagerTrafficStats&) const = default;

    // The (upload, download) totals of a "stats" reply: two decimal signed
    // 64-bit integers joined by one ",", each an optional sign and digits only.
    static std::optional<std::pair<qint64, qint64>> parseReply(const QByteArray& reply);
    // max(0, now - before), saturated at the largest value instead of overflowing.
    static qint64 increase(qint64 now, qint64 before);
};

}  // namespace quillon
