/*
 * Converts one routing rule to and from JSON, to text and to a hash. SingboxConfigOption calls
 * these functions for each entry of its rule list. Reading is more lenient than for the other
 * option records, since each member has a fallback.
 */
#include "singbox/model/singbox_rule.hpp"

#include "core/model/text_form.hpp"
#include "singbox/model/json_fields.hpp"

#include <QHashFunctions>

namespace quillon {

using namespace json_fields;

Json SingboxRule::toJson() const {
    // An unset text is written as null rather than left out, and fromJson reads null back as
    // unset.
    return Json{
        {"rule-set-url", text(ruleSetUrl)},
        {"domains", text(domains)},
        {"ip", text(ip)},
        {"port", text(port)},
        {"protocol", text(protocol)},
        {"network", enumValue(network)},
        {"outbound", enumValue(outbound)},
    };
}

SingboxRule SingboxRule::fromJson(const Json& json) {
    // List entries have no key of their own, so a refusal names the list.
    object(json, "rules");
    // {"port": "443"} gives a rule for tcpAndUdp and proxy with the other texts unset. A numeric
    // 443 or an unknown network text still throws.
    return SingboxRule{
        .ruleSetUrl = readOptionalText(json, "rule-set-url"),
        .domains = readOptionalText(json, "domains"),
        .ip = readOptionalText(json, "ip"),
        .port = readOptionalText(json, "port"),
        .protocol = readOptionalText(json, "protocol"),
        .network = readEnumOr(json, "network", RuleNetwork::tcpAndUdp),
        .outbound = readEnumOr(json, "outbound", RuleOutbound::proxy),
    };
}

QString SingboxRule::toString() const {
    return recordText("SingboxRule", {
                                         {"ruleSetUrl", textOrNull(ruleSetUrl)},
                                         {"domains", textOrNull(domains)},
                                         {"ip", textOrNull(ip)},
                                         {"port", textOrNull(port)},
                                         {"protocol", textOrNull(protocol)},
                                         {"network", quillon::toString(network)},
                                         {"outbound", quillon::toString(outbound)},
                                     });
}

size_t qHash(const SingboxRule& rule, size_t seed) {
    return hashOf(rule.toJson(), seed);
}

}  // namespace quillon
