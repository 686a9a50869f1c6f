/*
 * Defines the engine settings as accessors, each with a storage key and, where needed, a default,
 * a check and a conversion. Small factories build them by kind, and each option method keeps its
 * accessor in a function-local static, made on the first call and returned by reference from then
 * on. An accessor holds no value itself: a caller passes a container to its get to reach the live
 * one, as directDnsAddress does with region. Settings made by secret go through
 * ProtectedPreferencesStore, the others through PreferencesNotifier. Changing a key cuts the
 * setting off from what was saved under the old one.
 */
#include "features/settings/data/config_options.hpp"

#include "core/model/failure.hpp"
#include "core/preferences/protected_preferences_store.hpp"
#include "core/preferences/experimental_features_notifier.hpp"
#include "core/router/auto_disposed.hpp"
#include "features/settings/notifier/singbox_config_options_notifier.hpp"
#include "utils/validators.hpp"

namespace quillon {

namespace {

using Interval = ConfigOptions::Interval;

// The number is printed first because isPort works on text.
bool validPort(const int& port) {
    return isPort(QString::number(port));
}
bool notBlank(const QString& text) {
    return !text.trimmed().isEmpty();
}
// The blank test comes first, so isUrl is not asked about blank text.
bool validUrl(const QString& text) {
    return notBlank(text) && isUrl(text);
}

PreferenceAccessor<bool> flag(const char* key, bool defaultValue) {
    return PreferencesNotifier<bool>::create(
        {.key = QString::fromLatin1(key), .defaultValue = defaultValue});
}

// An empty function stands for no check, as with mtu; port is this same factory with validPort
// filled in.
PreferenceAccessor<int> number(const char* key, int defaultValue,
                               std::function<bool(const int&)> validator = {}) {
    return PreferencesNotifier<int>::create({.key = QString::fromLatin1(key),
                                             .defaultValue = defaultValue,
                                             .validator = std::move(validator)});
}

PreferenceAccessor<int> port(const char* key, int defaultValue) {
    return number(key, defaultValue, validPort);
}

PreferenceAccessor<QString> text(const char* key, const QString& defaultValue,
                                 std::function<bool(const QString&)> validator = {}) {
    return PreferencesNotifier<QString>::create({.key = QString::fromLatin1(key),
                                                 .defaultValue = defaultValue,
                                                 .validator = std::move(validator)});
}

// Only the key is given, with no default and no check. An option made here also belongs in the
// list in secretKeys.
PreferenceAccessor<QString> secret(const char* key) {
    return ProtectedPreferencesStore::create<QString>({.key = QString::fromLatin1(key)});
}

// An enumeration kept as a text: its name or its key text.
template <class E>
PreferenceAccessor<E, QString> choice(const char* key, E defaultValue,
                                      std::optional<E> (*fromText)(const QString&),
                                      QString (*toText)(E)) {
    // A stored text that matches no member raises a failure and is not quietly replaced by the
    // default here. The lambdas capture the two function pointers by value, so they stay usable
    // after this call has returned, as the accessor needs.
    return PreferencesNotifier<E, QString>::create({
        .key = QString::fromLatin1(key),
        .defaultValue = defaultValue,
        .mapFrom =
            [fromText](const QString& stored) {
                if (auto value = fromText(stored)) return *value;
                throw FailureException(
                    PlainError{QStringLiteral("no member is stored as [%1]").arg(stored)});
            },
        .mapTo = [toText](const E& value) -> std::optional<QString> { return toText(value); },
    });
}

// Stores the text that optionName gives. byKey below stores that of optionKey, so moving an option
// from one to the other can leave saved values that no longer match a member.
template <OptionEnumeration E>
PreferenceAccessor<E, QString> byName(const char* key, E defaultValue) {
    return choice<E>(key, defaultValue, &optionFromName<E>, &optionName<E>);
}

template <OptionEnumeration E>
PreferenceAccessor<E, QString> byKey(const char* key, E defaultValue) {
    return choice<E>(key, defaultValue, &optionFromKey<E>, &optionKey<E>);
}

// Kept as its text form; the WARP noise ranges may be empty, the TLS ones not.
PreferenceAccessor<OptionalRange, QString> range(const char* key, OptionalRange defaultValue,
                                                 bool allowEmpty) {
    // parse and format have to be inverses of each other, or a saved range would not come back as
    // it was. allowEmpty matters only when reading; writing is the same for both kinds.
    return PreferencesNotifier<OptionalRange, QString>::create({
        .key = QString::fromLatin1(key),
        .defaultValue = defaultValue,
        .mapFrom = [allowEmpty](
                       const QString& stored) { return OptionalRange::parse(stored, allowEmpty); },
        .mapTo = [](const OptionalRange& value) -> std::optional<QString> {
            return value.format();
        },
    });
}

// Whole seconds are stored as a plain number, so ten minutes become 600; duration_cast drops
// anything finer.
PreferenceAccessor<Interval, qint64> seconds(const char* key, Interval defaultValue) {
    return PreferencesNotifier<Interval, qint64>::create({
        .key = QString::fromLatin1(key),
        .defaultValue = defaultValue,
        .mapFrom = [](const qint64& stored) { return Interval(std::chrono::seconds(stored)); },
        .mapTo = [](const Interval& value) -> std::optional<qint64> {
            return std::chrono::duration_cast<std::chrono::seconds>(value).count();
        },
    });
}

}  // namespace

// Region has its own pair of text functions, so it calls choice directly and not through byName or
// byKey. The value also decides the default of directDnsAddress.
const ConfigOptions::Option<Region, QString>& ConfigOptions::region() {
    static const auto option =
        choice<Region>("region", Region::other, &regionFromName, &regionName);
    return option;
}

const ConfigOptions::Option<BalancerStrategy, QString>& ConfigOptions::balancerStrategy() {
    static const auto option = byKey("balancer-strategy", BalancerStrategy::roundRobin);
    return option;
}

const ConfigOptions::Option<bool>& ConfigOptions::blockAds() {
    static const auto option = flag("block-ads", false);
    return option;
}

const ConfigOptions::Option<bool>& ConfigOptions::useXrayCoreWhenPossible() {
    static const auto option = flag("use-xray-core-when-possible", false);
    return option;
}

// Kept by name, unlike the enumerations around it, which are kept by key text.
const ConfigOptions::Option<LogLevel, QString>& ConfigOptions::logLevel() {
    static const auto option = byName("log-level", LogLevel::warn);
    return option;
}

const ConfigOptions::Option<bool>& ConfigOptions::resolveDestination() {
    static const auto option = flag("resolve-destination", false);
    return option;
}

const ConfigOptions::Option<IPv6Mode, QString>& ConfigOptions::ipv6Mode() {
    static const auto option = byKey("ipv6-mode", IPv6Mode::disable);
    return option;
}

// The check only refuses blank text; the form of the address is not looked at here.
const ConfigOptions::Option<QString>& ConfigOptions::remoteDnsAddress() {
    static const auto option =
        text("remote-dns-address", QStringLiteral("tcp://8.8.8.8"), notBlank);
    return option;
}

// The underscore in auto_ is there because auto is a C++ keyword; the stored text comes from
// optionKey.
const ConfigOptions::Option<DomainStrategy, QString>& ConfigOptions::remoteDnsDomainStrategy() {
    static const auto option = byKey("remote-dns-domain-strategy", DomainStrategy::auto_);
    return option;
}

// Built directly because the text factory has no parameter for a default that is worked out at run
// time.
const ConfigOptions::Option<QString>& ConfigOptions::directDnsAddress() {
    static const auto option = PreferencesNotifier<QString>::create({
        .key = QStringLiteral("direct-dns-address"),
        .defaultValue = QStringLiteral("1.1.1.1"),
        .defaultValueFunction = [](Container& c) -> std::optional<QString> {
            return region().get(c).state() == Region::cn ? QStringLiteral("223.5.5.5")
                                                         : QStringLiteral("1.1.1.1");
        },
        .validator = notBlank,
    });
    return option;
}

const ConfigOptions::Option<DomainStrategy, QString>& ConfigOptions::directDnsDomainStrategy() {
    static const auto option = byKey("direct-dns-domain-strategy", DomainStrategy::auto_);
    return option;
}

// The defaults of the four local ports are distinct: mixed 12334, tproxy 12335, redirect 12336 and
// direct 12337. A new port needs a default apart from these and from the 16756 of clashApiPort.
const ConfigOptions::Option<int>& ConfigOptions::mixedPort() {
    static const auto option = port("mixed-port", 12334);
    return option;
}

const ConfigOptions::Option<int>& ConfigOptions::tproxyPort() {
    static const auto option = port("tproxy-port", 12335);
    return option;
}

const ConfigOptions::Option<int>& ConfigOptions::directPort() {
    static const auto option = port("direct-port", 12337);
    return option;
}

const ConfigOptions::Option<int>& ConfigOptions::redirectPort() {
    static const auto option = port("redirect-port", 12336);
    return option;
}

const ConfigOptions::Option<TunImplementation, QString>& ConfigOptions::tunImplementation() {
    static const auto option = byName("tun-implementation", TunImplementation::gvisor);
    return option;
}

const ConfigOptions::Option<int>& ConfigOptions::mtu() {
    static const auto option = number("mtu", 9000);
    return option;
}

const ConfigOptions::Option<bool>& ConfigOptions::strictRoute() {
    static const auto option = flag("strict-route", true);
    return option;
}

// Checked by validUrl, so neither blank text nor text that isUrl refuses is accepted as a new
// value.
const ConfigOptions::Option<QString>& ConfigOptions::connectionTestUrl() {
    static const auto option =
        text("connection-test-url", QStringLiteral("http://captive.apple.com/hotspot-detect.html"),
             validUrl);
    return option;
}

// The default is ten minutes and is stored as the number 600.
const ConfigOptions::Option<Interval, qint64>& ConfigOptions::urlTestInterval() {
    static const auto option = seconds("url-test-interval", std::chrono::seconds(600));
    return option;
}

// The switch and clashApiPort are separate settings, so turning the API off leaves the chosen port
// stored.
const ConfigOptions::Option<bool>& ConfigOptions::enableClashApi() {
    static const auto option = flag("enable-clash-api", true);
    return option;
}

const ConfigOptions::Option<int>& ConfigOptions::clashApiPort() {
    static const auto option = port("clash-api-port", 16756);
    return option;
}

const ConfigOptions::Option<bool>& ConfigOptions::bypassLan() {
    static const auto option = flag("bypass-lan", false);
    return option;
}

const ConfigOptions::Option<bool>& ConfigOptions::allowConnectionFromLan() {
    static const auto option = flag("allow-connection-from-lan", false);
    return option;
}

const ConfigOptions::Option<bool>& ConfigOptions::enableFakeDns() {
    static const auto option = flag("enable-fake-dns", false);
    return option;
}

const ConfigOptions::Option<bool>& ConfigOptions::independentDnsCache() {
    static const auto option = flag("independent-dns-cache", true);
    return option;
}

// The size and sleep ranges below have keys of their own, so they survive while this switch is
// off.
const ConfigOptions::Option<bool>& ConfigOptions::enableTlsFragment() {
    static const auto option = flag("enable-tls-fragment", false);
    return option;
}

const ConfigOptions::Option<OptionalRange, QString>& ConfigOptions::tlsFragmentSize() {
    static const auto option = range("tls-fragment-size", OptionalRange{10, 30}, false);
    return option;
}

const ConfigOptions::Option<OptionalRange, QString>& ConfigOptions::tlsFragmentSleep() {
    static const auto option = range("tls-fragment-sleep", OptionalRange{2, 8}, false);
    return option;
}

const ConfigOptions::Option<bool>& ConfigOptions::enableTlsMixedSniCase() {
    static const auto option = flag("enable-tls-mixed-sni-case", false);
    return option;
}

const ConfigOptions::Option<bool>& ConfigOptions::enableTlsPadding() {
    static const auto option = flag("enable-tls-padding", false);
    return option;
}

const ConfigOptions::Option<OptionalRange, QString>& ConfigOptions::tlsPaddingSize() {
    static const auto option = range("tls-padding-size", OptionalRange{1, 1500}, false);
    return option;
}

const ConfigOptions::Option<WarpDetourMode, QString>& ConfigOptions::warpDetourMode() {
    static const auto option = byName("warp-detour-mode", WarpDetourMode::warpOverProxy);
    return option;
}

const ConfigOptions::Option<QString>& ConfigOptions::warpWireguardConfig() {
    static const auto option = secret("warp-wireguard-config");
    return option;
}

const ConfigOptions::Option<QString>& ConfigOptions::warpLicenseKey() {
    static const auto option = secret("warp-license-key");
    return option;
}

// Made with text and not secret, so the account id lies with the ordinary settings and is absent
// from secretKeys, unlike the licence key and the access token.
const ConfigOptions::Option<QString>& ConfigOptions::warpAccountId() {
    static const auto option = text("warp-account-id", {});
    return option;
}

const ConfigOptions::Option<QString>& ConfigOptions::warpAccessToken() {
    static const auto option = secret("warp-access-token");
    return option;
}

// The default is the word "auto" and not an address, so a check added here would have to let that
// word through.
const ConfigOptions::Option<QString>& ConfigOptions::warpCleanIp() {
    static const auto option = text("warp-clean-ip", QStringLiteral("auto"));
    return option;
}

const ConfigOptions::Option<int>& ConfigOptions::warpPort() {
    static const auto option = port("warp-port", 0);
    return option;
}

// The true lets an empty stored text be read as a range; the sizes and delays of the noise below
// do the same.
const ConfigOptions::Option<OptionalRange, QString>& ConfigOptions::warpNoise() {
    static const auto option = range("warp-noise", OptionalRange{1, 3}, true);
    return option;
}

const ConfigOptions::Option<QString>& ConfigOptions::warpNoiseMode() {
    static const auto option = text("warp-noise-mode", QStringLiteral("m4"));
    return option;
}

const ConfigOptions::Option<OptionalRange, QString>& ConfigOptions::warpNoiseSize() {
    static const auto option = range("warp-noise-size", OptionalRange{10, 30}, true);
    return option;
}

const ConfigOptions::Option<OptionalRange, QString>& ConfigOptions::warpNoiseDelay() {
    static const auto option = range("warp-noise-delay", OptionalRange{10, 30}, true);
    return option;
}

// The second set of WARP account settings has its own keys, so saving it does not overwrite the
// first.
const ConfigOptions::Option<QString>& ConfigOptions::warp2WireguardConfig() {
    static const auto option = secret("warp2-wireguard-config");
    return option;
}

// "warp2s-" is the key earlier versions wrote.
const ConfigOptions::Option<QString>& ConfigOptions::warp2LicenseKey() {
    static const auto option = secret("warp2s-license-key");
    return option;
}

const ConfigOptions::Option<QString>& ConfigOptions::warp2AccountId() {
    static const auto option = text("warp2-account-id", {});
    return option;
}

const ConfigOptions::Option<QString>& ConfigOptions::warp2AccessToken() {
    static const auto option = secret("warp2-access-token");
    return option;
}

const ConfigOptions::Option<ServiceMode, QString>& ConfigOptions::serviceMode() {
    static const auto option = byKey("service-mode", ServiceMode::tun);
    return option;
}

// The list is kept by hand, so a new option made with secret must be added to it. The keys are
// read from the accessors and not typed again, which is how the odd spelling "warp2s-license-key"
// comes out right. Taking addresses is fine because the accessors are statics that outlive the
// call.
QStringList ConfigOptions::secretKeys() {
    QStringList keys;
    for (const auto* option : {&warpWireguardConfig(), &warpLicenseKey(), &warpAccessToken(),
                               &warp2WireguardConfig(), &warp2LicenseKey(), &warp2AccessToken()})
        keys << option->key();
    return keys;
}

SingboxConfigOptionsNotifier& ConfigOptions::singboxConfigOptions(Container& c) {
    return c.get<SingboxConfigOptionsNotifier>();
}

// Obtained through autoDisposed and not a plain get as above, so that helper settles how long the
// notifier lives.
ExperimentalFeaturesNotifier& ConfigOptions::hasExperimentalFeatures(Container& c) {
    return autoDisposed<ExperimentalFeaturesNotifier>(c);
}

}  // namespace quillon
