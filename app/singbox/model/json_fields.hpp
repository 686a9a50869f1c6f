#pragma once

#include "core/model/optional_range.hpp"
#include "singbox/model/singbox_config_enum.hpp"

#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>

// Strict reading of the engine options' JSON fields. Every refusal throws,
// naming the key and what was expected, never the value (values may be
// secrets).
namespace quillon::json_fields {

using Json = nlohmann::ordered_json;

[[noreturn]] void refuse(const char* key, const char* expected);

// The member under `key`; throws when it is missing.
const Json& required(const Json& object, const char* key);
// Throws unless `value` is a JSON object.
const Json& object(const Json& value, const char* key);

// A hash that agrees with equality of the record that gave `json`.
size_t hashOf(const Json& json, size_t seed);

inline Json text(const QString& value) {
    return value.toStdString();
}
inline Json text(const std::optional<QString>& value) {
    return value ? text(*value) : Json(nullptr);
}

QString readText(const Json& object, const char* key);
// A missing or null member gives nothing.
std::optional<QString> readOptionalText(const Json& object, const char* key);
bool readBool(const Json& object, const char* key);
// Any number, cut to its integer part; refused outside the range of int.
int readInt(const Json& object, const char* key);
// A number of seconds, cut to whole seconds.
std::chrono::microseconds readSeconds(const Json& object, const char* key);

inline Json rangeValue(const OptionalRange& range) {
    return OptionalRangeJsonConverter::toJson(range);
}
// A range text; the empty text is the empty range.
OptionalRange readRange(const Json& object, const char* key);

template <OptionEnumeration E>
Json enumValue(E value) {
    return optionKey(value).toStdString();
}

template <OptionEnumeration E>
E readEnum(const Json& object, const char* key) {
    const QString value = readText(object, key);
    if (auto member = optionFromKey<E>(value)) return *member;
    refuse(key, OptionEnum<E>::typeName);
}

// A missing or null member gives `fallback`.
template <OptionEnumeration E>
E readEnumOr(const Json& object, const char* key, E fallback) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return fallback;
    return readEnum<E>(object, key);
}

}  // namespace quillon::json_fields
