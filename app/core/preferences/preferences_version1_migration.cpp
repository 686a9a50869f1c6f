#include "core/preferences/preferences_version1_migration.hpp"

#include <QHash>

namespace quillon {

namespace {

constexpr NamedLogger log{u"PreferencesVersion1Migration"};

}  // namespace

QString PreferencesVersion1Migration::serviceMode(const QString& old) {
    static const QHash<QString, QString> table = {{"proxy", "proxy"},
                                                  {"system-proxy", "system-proxy"},
                                                  {"vpn", "vpn"},
                                                  {"systemProxy", "system-proxy"}};
    return table.value(old, QStringLiteral("vpn"));
}

QString PreferencesVersion1Migration::ipv6Mode(const QString& old) {
    // Every current name maps to itself, "prefer_ipv6" too: the key is
    // rewritten in place, so a run after an interrupted one finds the names
    // the earlier run wrote and must keep them.
    static const QHash<QString, QString> table = {
        {"ipv4_only", "ipv4_only"}, {"prefer_ipv4", "prefer_ipv4"}, {"prefer_ipv6", "prefer_ipv6"},
        {"ipv6_only", "ipv6_only"}, {"disable", "ipv4_only"},       {"enable", "prefer_ipv4"},
        {"prefer", "prefer_ipv6"},  {"only", "ipv6_only"}};
    return table.value(old, QStringLiteral("ipv4_only"));
}

QString PreferencesVersion1Migration::dnsDomainStrategy(const QString& old) {
    static const QHash<QString, QString> table = {
        {"ipv4_only", "ipv4_only"},    {"prefer_ipv4", "prefer_ipv4"},
        {"ipv6_only", "ipv6_only"},    {"auto", ""},
        {"preferIpv6", "prefer_ipv6"}, {"preferIpv4", "prefer_ipv4"},
        {"ipv4Only", "ipv4_only"},     {"ipv6Only", "ipv6_only"}};
    return table.value(old, QString());
}

QCoro::Task<> PreferencesVersion1Migration::migrate() {
    co_await rewrite(QStringLiteral("service-mode"), &serviceMode);
    co_await rewrite(QStringLiteral("ipv6-mode"), &ipv6Mode);
    co_await rename(QStringLiteral("remote-domain-dns-strategy"),
                    QStringLiteral("remote-dns-domain-strategy"), &dnsDomainStrategy);
    co_await rename(QStringLiteral("direct-domain-dns-strategy"),
                    QStringLiteral("direct-dns-domain-strategy"), &dnsDomainStrategy);

    const QString oldPort = QStringLiteral("localDns-port");
    if (const auto port = read<qint64>(oldPort, log())) {
        log().debug(QStringLiteral("changing [localDns-port] to [direct-port]"));
        // Written before the old key goes, so an interrupted run loses nothing.
        co_await write(QStringLiteral("direct-port"), *port);
        co_await remove(oldPort);
    }

    for (const char* unused :
         {"execute-config-as-is", "enable-tun", "set-system-proxy", "cron_profiles_update"})
        co_await remove(QString::fromLatin1(unused));
}

QCoro::Task<> PreferencesVersion1Migration::rewrite(QString key, QString (*map)(const QString&)) {
    const auto old = read<QString>(key, log());
    if (!old) co_return;
    const QString mapped = map(*old);
    log().debug(QStringLiteral("changing %1 from [%2] to [%3]").arg(key, *old, mapped));
    co_await write(key, mapped);
}

QCoro::Task<> PreferencesVersion1Migration::rename(QString from, QString to,
                                                   QString (*map)(const QString&)) {
    const auto old = read<QString>(from, log());
    if (!old) co_return;
    const QString mapped = map(*old);
    log().debug(QStringLiteral("changing [%1] = [%2] to [%3] = [%4]").arg(from, *old, to, mapped));
    // Written before the old key goes: a run after an interrupted one maps
    // the old value again and writes the same.
    co_await write(to, mapped);
    co_await remove(from);
}

}  // namespace quillon
