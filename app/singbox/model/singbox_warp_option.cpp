/*
 * Converts one set of WARP options to and from JSON, to text and to a hash; SingboxConfigOption
 * holds two, under "warp" and "warp2". toJson writes every credential in full because the engine
 * needs them, while toString masks or omits some of them.
 */
#include "singbox/model/singbox_warp_option.hpp"

#include "core/model/text_form.hpp"
#include "singbox/model/json_fields.hpp"

namespace quillon {

using namespace json_fields;

Json SingboxWarpOption::toJson() const {
    return Json{
        {"enable", enable},
        {"mode", enumValue(mode)},
        {"wireguard-config", text(wireguardConfig)},
        {"license-key", text(licenseKey)},
        {"account-id", text(accountId)},
        {"access-token", text(accessToken)},
        {"clean-ip", text(cleanIp)},
        {"clean-port", cleanPort},
        {"noise", rangeValue(noise)},
        {"noise-size", rangeValue(noiseSize)},
        {"noise-delay", rangeValue(noiseDelay)},
        {"noise-mode", text(noiseMode)},
    };
}

// Every key is required, even when "enable" is false. The mode is matched by key, so
// "proxy_over_warp" is accepted and the member name "proxyOverWarp" is refused.
SingboxWarpOption SingboxWarpOption::fromJson(const Json& json) {
    object(json, "warp");
    return SingboxWarpOption{
        .enable = readBool(json, "enable"),
        .mode = readEnum<WarpDetourMode>(json, "mode"),
        .wireguardConfig = readText(json, "wireguard-config"),
        .licenseKey = readText(json, "license-key"),
        .accountId = readText(json, "account-id"),
        .accessToken = readText(json, "access-token"),
        .cleanIp = readText(json, "clean-ip"),
        .cleanPort = readInt(json, "clean-port"),
        .noise = readRange(json, "noise"),
        .noiseSize = readRange(json, "noise-size"),
        .noiseDelay = readRange(json, "noise-delay"),
        .noiseMode = readText(json, "noise-mode"),
    };
}

// The license key and access token are left out, and a WireGuard config shows only whether it is
// set; the account id is printed as it is. SingboxConfigOption::toString embeds this text, so a
// new secret member must be masked or omitted here.
QString SingboxWarpOption::toString() const {
    return recordText("SingboxWarpOption",
                      {
                          {"enable", boolText(enable)},
                          {"mode", quillon::toString(mode)},
                          {"wireguardConfig",
                           wireguardConfig.isEmpty() ? QString() : QStringLiteral("[redacted]")},
                          {"accountId", accountId},
                          {"cleanIp", cleanIp},
                          {"cleanPort", QString::number(cleanPort)},
                          {"noise", noise.format()},
                          {"noiseSize", noiseSize.format()},
                          {"noiseDelay", noiseDelay.format()},
                          {"noiseMode", noiseMode},
                      });
}

// Covers the members toString leaves out, so options that differ only in the license key hash from
// different texts.
size_t qHash(const SingboxWarpOption& warp, size_t seed) {
    return hashOf(warp.toJson(), seed);
}

}  // namespace quillon
