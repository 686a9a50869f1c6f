/*
 * Rewrites a JSON configuration text in two passes: the DNS servers first, then, for a managed
 * profile, the device identifier in the outbounds. Each pass parses the text, checks the shape it
 * needs, edits an ordered document and encodes it again only when something changed. A pass with
 * nothing to do returns its input, so the second can run on the first one's result whatever
 * happened there.
 */
#include "pelmarkcore/mac_tunnel_config.hpp"

#include <QRegularExpression>
#include <QUrl>

#include <array>

namespace quillon {

namespace {

using Json = nlohmann::ordered_json;

// A parse error becomes an empty optional, so callers treat broken JSON like JSON of the wrong
// shape.
std::optional<Json> decode(const QString& text) {
    try {
        return Json::parse(text.toStdString());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The document re-encoded; the input unchanged when it cannot be encoded.
QString encode(const Json& document, const QString& input) {
    try {
        return QString::fromStdString(document.dump(2));
    } catch (const std::exception&) {
        return input;
    }
}

bool isText(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string();
}

bool isNonEmptyText(const Json& object, const char* key) {
    // The order matters: at() throws for a missing key and is reached only after isText has found
    // it.
    return isText(object, key) && !object.at(key).get<std::string>().empty();
}

// Moves `from` to `to`: added at the end, or in the place of an existing `to`.
bool rename(Json& object, const char* from, const char* to) {
    const auto it = object.find(from);
    if (it == object.end()) return false;
    // The value is taken out first, because erase invalidates the iterator.
    Json value = std::move(it.value());
    object.erase(from);
    object[to] = std::move(value);
    return true;
}

// Expects the scheme in lower case. Only "h3" changes its name, to "http3"; a scheme outside the
// table, such as "dhcp", gives nothing, and the server entry then keeps its address.
std::optional<QString> serverType(const QString& scheme) {
    static const std::array<std::pair<const char*, const char*>, 8> types{{
        {"udp", "udp"},
        {"tcp", "tcp"},
        {"tls", "tls"},
        {"https", "https"},
        {"http3", "http3"},
        {"h3", "http3"},
        {"quic", "quic"},
        {"local", "local"},
    }};
    for (const auto& [name, type] : types)
        if (scheme == QLatin1String(name)) return QString::fromLatin1(type);
    return std::nullopt;
}

int defaultPort(const QString& scheme) {
    // No explicit port equals -1, so only https has a port that is left out as redundant: 443
    // after "https" gives no server_port, 443 after "h3" does.
    return scheme == QLatin1String("https") ? 443 : -1;
}

// A UUID, optionally followed by ":" and text without another ":".
const QRegularExpression& managedPassword() {
    // The anchors make the pattern cover the whole password: "<uuid>:a:b" does not match and stays
    // as it is.
    static const QRegularExpression pattern(QStringLiteral(
        "\\A([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12})"
        "(?::[^:]*)?\\z"));
    return pattern;
}

}  // namespace

QString MacTunnelConfig::prepare(const QString& text, bool isManaged, const QString& deviceId) {
    const QString normalized = normalize(text);
    return isManaged ? applyManagedDeviceId(normalized, deviceId) : normalized;
}

bool MacTunnelConfig::looksLikeFullTunnelConfig(const QString& text) {
    const auto document = decode(text);
    if (!document || !document->is_object()) return false;
    const auto inbounds = document->find("inbounds");
    const auto route = document->find("route");
    const auto dns = document->find("dns");
    return inbounds != document->end() && inbounds->is_array() && !inbounds->empty() &&
           route != document->end() && route->is_object() && dns != document->end() &&
           dns->is_object();
}

QString MacTunnelConfig::normalize(const QString& text) {
    auto document = decode(text);
    if (!document || !document->is_object()) return text;
    const auto dnsIt = document->find("dns");
    if (dnsIt == document->end() || !dnsIt->is_object()) return text;
    Json& dns = dnsIt.value();
    const auto serversIt = dns.find("servers");
    if (serversIt == dns.end() || !serversIt->is_array()) return text;
    const auto strategyIt = dns.find("strategy");
    // A DNS strategy of another type, such as a number, stops the whole rewrite; null counts as
    // absent.
    if (strategyIt != dns.end() && !strategyIt->is_string() && !strategyIt->is_null()) return text;

    std::optional<std::string> strategy;
    if (strategyIt != dns.end() && strategyIt->is_string())
        strategy = strategyIt->get<std::string>();
    bool changed = false;
    Json servers = Json::array();
    for (const Json& element : *serversIt) {
        if (!element.is_object()) {
            servers.push_back(element);
            continue;
        }
        Json server = element;
        const bool usableAddress = isNonEmptyText(server, "address");
        const bool typed = isText(server, "type");
        const bool hasServer = isText(server, "server");
        // The first non-empty text wins: for servers with "", "ipv4_only" and "ipv6_only" it is
        // "ipv4_only". It has to be read before the member is erased below.
        if (!strategy && isNonEmptyText(server, "strategy"))
            strategy = server.at("strategy").get<std::string>();
        // The |= operator does not short-circuit, so the second rename runs even when the first
        // has already set `changed`.
        changed |= rename(server, "address_resolver", "domain_resolver");
        changed |= rename(server, "address_strategy", "domain_strategy");
        if (server.contains("strategy")) {
            server.erase("strategy");
            changed = true;
        }
        // An entry that already has a type or server text is taken as being in the typed form and
        // keeps its address.
        if (usableAddress && !typed && !hasServer) {
            const QString address = QString::fromStdString(server.at("address").get<std::string>());
            if (auto converted = convertLegacyDnsAddress(address)) {
                server.erase("address");
                // The new members land at the end of the entry, after ones like "tag", and
                // overwrite a member of the same name, such as a "type" that is not text.
                for (auto& [key, value] : converted->items()) server[key] = value;
                changed = true;
            }
        }
        servers.push_back(std::move(server));
    }
    // A strategy taken from a server cannot be lost here: erasing its member has set `changed`.
    if (!changed) return text;
    dns["servers"] = std::move(servers);
    if (strategy) {
        const auto current = dns.find("strategy");
        if (current == dns.end() || current->is_null() ||
            (current->is_string() && current->get<std::string>().empty()))
            dns["strategy"] = *strategy;
    }
    return encode(*document, text);
}

std::optional<nlohmann::ordered_json> MacTunnelConfig::convertLegacyDnsAddress(
    const QString& address) {
    QString text = address.trimmed();
    if (text.isEmpty()) return std::nullopt;
    // An address without a scheme is read as UDP, so a bare IP address gives the type "udp" with
    // that address as server.
    if (!text.contains(QLatin1String("://"))) text.prepend(QLatin1String("udp://"));
    const QUrl uri(text, QUrl::StrictMode);
    if (!uri.isValid()) return std::nullopt;
    const QString scheme = uri.scheme().toLower();
    const QString path = uri.path(QUrl::FullyEncoded);
    QString host = uri.host(QUrl::FullyEncoded);
    if (host.isEmpty()) host = path;
    if (host.isEmpty()) return std::nullopt;
    const auto type = serverType(scheme);
    if (!type) return std::nullopt;

    Json result = Json::object();
    result["type"] = type->toStdString();
    if (*type != QLatin1String("local")) result["server"] = host.toStdString();
    const int port = uri.port();
    // port() gives -1 when the URL names no port, so a value from 0 up is an explicit one.
    if (port >= 0 && port != defaultPort(scheme)) result["server_port"] = port;
    // A path such as "/dns-query" is kept for the two HTTP types only; after "tls" or "udp" it is
    // dropped.
    if ((*type == QLatin1String("https") || *type == QLatin1String("http3")) && !path.isEmpty() &&
        path != QLatin1String("/"))
        result["path"] = path.toStdString();
    return result;
}

QString MacTunnelConfig::applyManagedDeviceId(const QString& text, const QString& deviceId) {
    if (deviceId.isEmpty()) return text;
    auto document = decode(text);
    if (!document || !document->is_object()) return text;
    const auto outboundsIt = document->find("outbounds");
    if (outboundsIt == document->end() || !outboundsIt->is_array()) return text;

    const std::string id = deviceId.toStdString();
    bool changed = false;
    for (Json& outbound : *outboundsIt) {
        if (!outbound.is_object() || !isText(outbound, "type")) continue;
        const std::string type = outbound.at("type").get<std::string>();
        if (type == "hysteria2" || type == "hy2") {
            if (!isText(outbound, "password")) continue;
            const QString password =
                QString::fromStdString(outbound.at("password").get<std::string>());
            const auto match = managedPassword().match(password);
            if (!match.hasMatch()) continue;
            // With the identifier "d1", both "<uuid>" and "<uuid>:old" become "<uuid>:d1". A
            // password that already reads so leaves `changed` alone, and the text can pass through
            // untouched.
            const std::string replaced = (match.captured(1) + QLatin1Char(':')).toStdString() + id;
            if (replaced != password.toStdString()) {
                outbound["password"] = replaced;
                changed = true;
            }
        } else if (type == "vless" || type == "xvless") {
            const auto current = outbound.find("device_id");
            // The comparison is with a JSON string, so a device_id of another type, such as a
            // number, is replaced too.
            if (current == outbound.end() || *current != Json(id)) {
                outbound["device_id"] = id;
                changed = true;
            }
        }
    }
    return changed ? encode(*document, text) : text;
}

}  // namespace quillon
