/*
 * Reads the tunnel's traffic totals strictly, where one bad field rejects the whole reply, and
 * subtracts totals without overflow.
 */
#include "vpn_manager_traffic_stats.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

namespace quillon {
namespace {

std::optional<qint64> parseField(const char* begin, const char* end) {
    const char* digits = begin;
    if (digits != end && (*digits == '+' || *digits == '-')) ++digits;
    // Rejects an empty field or a lone sign. It also stops "+-5", which would otherwise pass as -5
    // once the plus is skipped.
    if (digits == end || !std::all_of(digits, end, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // from_chars takes a leading minus but not a plus.
    const char* from = *begin == '+' ? digits : begin;
    qint64 value = 0;
    const auto [ptr, ec] = std::from_chars(from, end, value);
    // Digits alone can still be out of range, as 9223372036854775808 is.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::pair<qint64, qint64>> VPNManagerTrafficStats::parseReply(
    const QByteArray& reply) {
    const qsizetype comma = reply.indexOf(',');
    // "12,34" passes; "12" and "1,2,3" do not.
    if (comma < 0 || reply.indexOf(',', comma + 1) >= 0) return std::nullopt;
    const char* data = reply.constData();
    const auto up = parseField(data, data + comma);
    const auto down = parseField(data + comma + 1, data + reply.size());
    if (!up || !down) return std::nullopt;
    return std::pair{*up, *down};
}

qint64 VPNManagerTrafficStats::increase(qint64 now, qint64 before) {
    qint64 difference = 0;
    if (__builtin_sub_overflow(now, before, &difference))
        return now > before ? std::numeric_limits<qint64>::max() : 0;
    // A counter that restarts, from 900 to 100, gives 0 and not -800.
    return std::max<qint64>(0, difference);
}

}  // namespace quillon
