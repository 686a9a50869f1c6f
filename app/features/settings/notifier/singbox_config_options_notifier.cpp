/*
 * Builds one engine options document out of the separate option settings. Construction assembles
 * it once, and each rebuild assembles it whole and sets it as the state. Reading a setting here
 * also watches it, so the read itself ties the document to later changes.
 */
#include "features/settings/notifier/singbox_config_options_notifier.hpp"

#include "features/settings/data/config_options.hpp"

namespace quillon {

SingboxConfigOptionsNotifier::SingboxConfigOptionsNotifier(Container& c) : Notifier(c, {}) {
    // The base starts with an empty document; filling it here makes the state complete as soon as
    // the holder exists.
    rebuild();
}

void SingboxConfigOptionsNotifier::rebuild() {
    setState(assemble());
}

SingboxConfigOption SingboxConfigOptionsNotifier::assemble() {
    using O = ConfigOptions;
    // Reads through watch because a setting read without it would get into the document, but its
    // later change would not bring a new one. The result is returned as a copy, so the document
    // does not refer back to the setting's state.
    const auto value = [this](const auto& option) {
        return watch(option.get(container())).state();
    };

    // The second account shares everything but its own credentials.
    const auto warpRecord = [&](const auto& wireguardConfig, const auto& licenseKey,
                                const auto& accountId, const auto& accessToken) {
        // Both records read the same port, noise and detour settings: with no port stored,
        // cleanPort is 0 in each. The enable field is false in both, whatever the settings hold.
        return SingboxWarpOption{
            .enable = false,
            .mode = value(O::warpDetourMode()),
            .wireguardConfig = value(wireguardConfig),
            .licenseKey = value(licenseKey),
            .accountId = value(accountId),
            .accessToken = value(accessToken),
            .cleanIp = value(O::warpCleanIp()),
            .cleanPort = value(O::warpPort()),
            .noise = value(O::warpNoise()),
            .noiseSize = value(O::warpNoiseSize()),
            .noiseDelay = value(O::warpNoiseDelay()),
            .noiseMode = value(O::warpNoiseMode()),
        };
    };

    // enableFullConfig, enableTun, setSystemProxy and rules are fixed here and watch nothing. With
    // enableTun fixed at true, the reaction to a change is a plain reconnect if the last applied
    // document had it true as well, and two toggles otherwise. C++ requires these initialisers in
    // the declaration order of the fields, so a new one must go in its declared place.
    return SingboxConfigOption{
        .region = regionName(value(O::region())),
        .balancerStrategy = value(O::balancerStrategy()),
        .blockAds = value(O::blockAds()),
        .useXrayCoreWhenPossible = value(O::useXrayCoreWhenPossible()),
        .enableFullConfig = true,
        .logLevel = value(O::logLevel()),
        .resolveDestination = value(O::resolveDestination()),
        .ipv6Mode = value(O::ipv6Mode()),
        .remoteDnsAddress = value(O::remoteDnsAddress()),
        .remoteDnsDomainStrategy = value(O::remoteDnsDomainStrategy()),
        .directDnsAddress = value(O::directDnsAddress()),
        .directDnsDomainStrategy = value(O::directDnsDomainStrategy()),
        .mixedPort = value(O::mixedPort()),
        .tproxyPort = value(O::tproxyPort()),
        .directPort = value(O::directPort()),
        .redirectPort = value(O::redirectPort()),
        .tunImplementation = value(O::tunImplementation()),
        .mtu = value(O::mtu()),
        .strictRoute = value(O::strictRoute()),
        .connectionTestUrl = value(O::connectionTestUrl()),
        .urlTestInterval = value(O::urlTestInterval()),
        .enableClashApi = value(O::enableClashApi()),
        .clashApiPort = value(O::clashApiPort()),
        .enableTun = true,
        .setSystemProxy = false,
        .bypassLan = value(O::bypassLan()),
        .allowConnectionFromLan = value(O::allowConnectionFromLan()),
        .enableFakeDns = value(O::enableFakeDns()),
        .independentDnsCache = value(O::independentDnsCache()),
        .rules = {},
        .tlsTricks =
            SingboxTlsTricks{
                .enableFragment = value(O::enableTlsFragment()),
                .fragmentSize = value(O::tlsFragmentSize()),
                .fragmentSleep = value(O::tlsFragmentSleep()),
                .mixedSniCase = value(O::enableTlsMixedSniCase()),
                .enablePadding = value(O::enableTlsPadding()),
                .paddingSize = value(O::tlsPaddingSize()),
            },
        .warp = warpRecord(O::warpWireguardConfig(), O::warpLicenseKey(), O::warpAccountId(),
                           O::warpAccessToken()),
        .warp2 = warpRecord(O::warp2WireguardConfig(), O::warp2LicenseKey(), O::warp2AccountId(),
                            O::warp2AccessToken()),
    };
}

}  // namespace quillon
