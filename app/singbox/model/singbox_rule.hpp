#pragma once

#include "singbox/model/singbox_config_enum.hpp"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace quillon {

// One routing rule of the engine options.
struct SingboxRule {
    std::optional<QString> ruleSetUrl{};
    std::optional<QString> domains{};
    std::optional<QString> ip{};
    std::optional<QString> port{};
    std::optional<QString> protocol{};
    RuleNetwork network = RuleNetwork::tcpAndUdp;
    RuleOutbound outbound = RuleOutbound::proxy;

    bool operator==(const SingboxRule&) const = default;

    nlohmann::ordered_json toJson() const;
    // Texts, network and outbound may be missing or null; throws on any
    // other value that is not of its kind.
    static SingboxRule fromJson(const nlohmann::ordered_json& json);
    QString toString() const;
};

size_t qHash(const SingboxRule& rule, size_t seed = 0);

}  // namespace quillon
