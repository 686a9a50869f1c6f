#pragma once

#include "core/app_info/region.hpp"
#include "core/model/optional_range.hpp"
#include "core/preferences/preferences_notifier.hpp"
#include "singbox/model/singbox_config_enum.hpp"

#include <QStringList>

#include <chrono>

namespace quillon {

class SingboxConfigOptionsNotifier;
class ExperimentalFeaturesNotifier;

// The option settings of the proxy engine, each declared once with its key,
// default, stored form and validator. Holders are made with `get(container)`
// once the settings store is open; the WARP secrets live in the protected
// credential store, which must be open too.
class ConfigOptions {
public:
    template <class T, class S = T>
    using Option = PreferenceAccessor<T, S>;
    using Interval = std::chrono::microseconds;

    static const Option<Region, QString>& region();
    static const Option<BalancerStrategy, QString>& balancerStrategy();
    static const Option<bool>& blockAds();
    static const Option<bool>& useXrayCoreWhenPossible();
    static const Option<LogLevel, QString>& logLevel();
    static const Option<bool>& resolveDestination();
    static const Option<IPv6Mode, QString>& ipv6Mode();
    static const Option<QString>& remoteDnsAddress();
    static const Option<DomainStrategy, QString>& remoteDnsDomainStrategy();
    // Its default follows the region when the holder is made, not later.
    static const Option<QString>& directDnsAddress();
    static const Option<DomainStrategy, QString>& directDnsDomainStrategy();
    static const Option<int>& mixedPort();
    static const Option<int>& tproxyPort();
    static const Option<int>& directPort();
    static const Option<int>& redirectPort();
    static const Option<TunImplementation, QString>& tunImplementation();
    static const Option<int>& mtu();
    static const Option<bool>& strictRoute();
    static const Option<QString>& connectionTestUrl();
    // Stored as whole seconds.
    static const Option<Interval, qint64>& urlTestInterval();
    static const Option<bool>& enableClashApi();
    static const Option<int>& clashApiPort();
    static const Option<bool>& bypassLan();
    static const Option<bool>& allowConnectionFromLan();
    static const Option<bool>& enableFakeDns();
    static const Option<bool>& independentDnsCache();
    static const Option<bool>& enableTlsFragment();
    static const Option<OptionalRange, QString>& tlsFragmentSize();
    static const Option<OptionalRange, QString>& tlsFragmentSleep();
    static const Option<bool>& enableTlsMixedSniCase();
    static const Option<bool>& enableTlsPadding();
    static const Option<OptionalRange, QString>& tlsPaddingSize();
    static const Option<WarpDetourMode, QString>& warpDetourMode();
    static const Option<QString>& warpWireguardConfig();  // secret
    static const Option<QString>& warpLicenseKey();       // secret
    static const Option<QString>& warpAccountId();
    static const Option<QString>& warpAccessToken();  // secret
    static const Option<QString>& warpCleanIp();
    // 0 until a port is stored; 0 itself cannot be written.
    static const Option<int>& warpPort();
    static const Option<OptionalRange, QString>& warpNoise();
    static const Option<QString>& warpNoiseMode();
    static const Option<OptionalRange, QString>& warpNoiseSize();
    static const Option<OptionalRange, QString>& warpNoiseDelay();
    static const Option<QString>& warp2WireguardConfig();  // secret
    static const Option<QString>& warp2LicenseKey();       // secret
    static const Option<QString>& warp2AccountId();
    static const Option<QString>& warp2AccessToken();  // secret
    static const Option<ServiceMode, QString>& serviceMode();

    // The keys kept in the protected credential store.
    static QStringList secretKeys();

    // The engine options document assembled from every setting but the
    // service mode, again whenever one of them changes.
    static SingboxConfigOptionsNotifier& singboxConfigOptions(Container& c);
    // Always false; released when nothing watches it.
    static ExperimentalFeaturesNotifier& hasExperimentalFeatures(Container& c);
};

}  // namespace quillon
