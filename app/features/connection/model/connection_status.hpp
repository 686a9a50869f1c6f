#pragma once

#include "core/model/closed_family.hpp"
#include "singbox/model/connection_failure.hpp"

#include <optional>

namespace quillon {

class Translations;

// The connection as the user sees it: what the connect button, the window
// scene and the tray show.
struct ConnectionStatusMembers {
    struct Disconnected {
        std::optional<ConnectionFailure> connectionFailure;
        bool operator==(const Disconnected&) const = default;
    };
    struct Connecting {
        bool operator==(const Connecting&) const = default;
    };
    struct Connected {
        bool operator==(const Connected&) const = default;
    };
    struct Disconnecting {
        bool operator==(const Disconnecting&) const = default;
    };
};

class ConnectionStatus
    : public ConnectionStatusMembers,
      public ClosedFamily<ConnectionStatusMembers::Disconnected,
                          ConnectionStatusMembers::Connecting, ConnectionStatusMembers::Connected,
                          ConnectionStatusMembers::Disconnecting> {
public:
    using ClosedFamily::ClosedFamily;

    QString toString() const;
    // The tray tooltip's text.
    QString present(const Translations& t) const;
    // The text in log lines.
    QString format() const;

    bool operator==(const ConnectionStatus& o) const { return member() == o.member(); }
    std::size_t hash() const;
};

}  // namespace quillon

template <>
struct std::hash<quillon::ConnectionStatus> {
    std::size_t operator()(const quillon::ConnectionStatus& s) const noexcept { return s.hash(); }
};
