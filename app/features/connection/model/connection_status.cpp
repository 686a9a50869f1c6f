/*
 * Turns the connection status into text for debugging, for the user and for log lines, and hashes
 * it. The text methods test the members in turn and take disconnecting as the remainder, so a
 * member added to the family would be reported as disconnecting until it gets a branch of its own.
 */
#include "features/connection/model/connection_status.hpp"

#include "core/model/hashing.hpp"
#include "gen/translations.hpp"

namespace quillon {

QString ConnectionStatus::toString() const {
    if (const auto* d = as<Disconnected>())
        return QStringLiteral("ConnectionStatus.disconnected(connectionFailure: %1)")
            .arg(d->connectionFailure ? d->connectionFailure->toString() : QStringLiteral("null"));
    if (is<Connecting>()) return QStringLiteral("ConnectionStatus.connecting()");
    if (is<Connected>()) return QStringLiteral("ConnectionStatus.connected()");
    return QStringLiteral("ConnectionStatus.disconnecting()");
}

QString ConnectionStatus::present(const Translations& t) const {
    const auto& connection = t.connection();
    if (is<Disconnected>()) return connection.tapToConnect();
    if (is<Connecting>()) return connection.connecting();
    if (is<Connected>()) return connection.connected();
    return connection.disconnecting();
}

QString ConnectionStatus::format() const {
    if (const auto* d = as<Disconnected>())
        return d->connectionFailure
                   ? QStringLiteral("CONNECTION FAILURE: ") + d->connectionFailure->toString()
                   : QStringLiteral("DISCONNECTED");
    if (is<Connecting>()) return QStringLiteral("CONNECTING");
    if (is<Connected>()) return QStringLiteral("CONNECTED");
    return QStringLiteral("DISCONNECTING");
}

// The failure goes into the hash because equality compares it too: disconnected with and without a
// failure are different values. The other members hold no data, so their index is enough.
std::size_t ConnectionStatus::hash() const {
    if (const auto* d = as<Disconnected>())
        return hashValues(member().index(), d->connectionFailure);
    return hashValues(member().index());
}

}  // namespace quillon
