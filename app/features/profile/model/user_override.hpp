#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>

namespace quillon {

// Settings that the importing code imposes on a profile, stored as a JSON
// object text in the profile's row.
struct UserOverride {
    static constexpr qint64 currentVersion = 1;

    qint64 version = currentVersion;
    std::optional<QString> name;  // when not empty, the profile's name
    bool isAutoUpdateDisable = false;
    std::optional<qint64> updateInterval;  // hours
    std::optional<bool> enableWarp;
    std::optional<bool> enableFragment;

    // All six keys in their order, none as null.
    nlohmann::ordered_json toJson() const;
    // Numbers give their whole part; a missing or null version reads as 1
    // and a missing or null isAutoUpdateDisable as false. Throws an
    // InvalidDataFailure on a value of the wrong JSON type.
    static UserOverride fromJson(const nlohmann::json& json);

    // The JSON form as compact text.
    QString toStr() const;
    // None gives none. Otherwise the text must be a JSON object; its version
    // is migrated to the current one (a present version that is not a JSON
    // integer fails), then it is read. Throws an InvalidDataFailure.
    static std::optional<UserOverride> fromStr(const std::optional<QString>& text);

    bool operator==(const UserOverride&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

}  // namespace quillon

template <>
struct std::hash<quillon::UserOverride> {
    std::size_t operator()(const quillon::UserOverride& o) const noexcept { return o.hash(); }
};
