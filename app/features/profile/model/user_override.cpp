/*
 * Converts an override between its struct, its JSON object and the stored text. Reading runs from
 * fromStr() through fromJson() to one typed helper per field; the helpers look keys up with
 * field() and end in wrongType(), which throws, when the JSON type does not fit. Writing runs from
 * toStr() through toJson(). Keys that fromJson() does not know are dropped, so they are gone once
 * the override is written back.
 */
#include "features/profile/model/user_override.hpp"

#include "core/db/sqlite_failure.hpp"
#include "core/model/field_text.hpp"
#include "core/model/hashing.hpp"

#include <cmath>
#include <limits>

namespace quillon {

namespace {

using nlohmann::json;

QString keyText(const char* key) {
    return QString::fromLatin1(key);
}

[[noreturn]] void wrongType(const char* key, const json& value) {
    throwInvalidData(QStringLiteral("UserOverride: \"%1\" cannot be %2")
                         .arg(keyText(key), QString::fromUtf8(value.type_name())));
}

// Treats a missing key and a null alike. The pointer leads into `object`, so it holds only while
// that object lives unchanged.
const json* field(const json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::optional<qint64> wholeNumber(const json& object, const char* key) {
    const json* value = field(object, key);
    if (!value) return std::nullopt;
    // The parser stores non-negative integers as unsigned, so of parsed numbers only negative ones
    // return here. A parsed 24 goes through the double below and comes back as 24, exact up to
    // 2^53.
    if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<qint64>();
    if (value->is_number()) {
        // Cuts toward zero: 1.9 gives 1 and -1.9 gives -1. The bound lies just under 2^63, about
        // 9.22e18, which keeps the cast defined; 1e19 falls through to wrongType().
        const double number = std::trunc(value->get<double>());
        // Beyond the 64-bit range a number has no whole part to keep.
        if (std::isfinite(number) && std::abs(number) < 9.2e18) return static_cast<qint64>(number);
    }
    wrongType(key, *value);
}

// Nothing is coerced: 1 or "true" throws just as an object would.
std::optional<bool> flag(const json& object, const char* key) {
    const json* value = field(object, key);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) wrongType(key, *value);
    return value->get<bool>();
}

std::optional<QString> text(const json& object, const char* key) {
    const json* value = field(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) wrongType(key, *value);
    return QString::fromStdString(value->get<std::string>());
}

template <class T>
nlohmann::ordered_json orNull(const std::optional<T>& value) {
    if (!value) return nullptr;
    // QString has no JSON conversion of its own, so the other branch must not even be compiled for
    // it.
    if constexpr (std::is_same_v<T, QString>)
        return value->toStdString();
    else
        return *value;
}

}  // namespace

nlohmann::ordered_json UserOverride::toJson() const {
    // The ordered type keeps the keys as inserted below; plain json would sort them by name.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["version"] = version;
    out["name"] = orNull(name);
    out["isAutoUpdateDisable"] = isAutoUpdateDisable;
    out["updateInterval"] = orNull(updateInterval);
    out["enableWarp"] = orNull(enableWarp);
    out["enableFragment"] = orNull(enableFragment);
    return out;
}

UserOverride UserOverride::fromJson(const json& object) {
    if (!object.is_object()) throwInvalidData(QStringLiteral("UserOverride: not a JSON object"));
    UserOverride o;
    o.version = wholeNumber(object, "version").value_or(currentVersion);
    o.name = text(object, "name");
    o.isAutoUpdateDisable = flag(object, "isAutoUpdateDisable").value_or(false);
    o.updateInterval = wholeNumber(object, "updateInterval");
    o.enableWarp = flag(object, "enableWarp");
    o.enableFragment = flag(object, "enableFragment");
    return o;
}

QString UserOverride::toStr() const {
    return QString::fromStdString(toJson().dump());
}

std::optional<UserOverride> UserOverride::fromStr(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    // The false turns parse exceptions off. Broken text comes back as discarded and so ends in the
    // same failure as valid JSON that is no object, such as [1].
    json object = json::parse(text->toStdString(), nullptr, false);
    if (object.is_discarded() || !object.is_object())
        throwInvalidData(QStringLiteral("UserOverride: not a JSON object"));
    // Every stored form so far is version 1.
    if (const auto it = object.find("version");
        it != object.end() && !it->is_null() && !it->is_number_integer())
        throwInvalidData(QStringLiteral("UserOverride: \"version\" is not an integer"));
    // Has to follow the check above, which would otherwise see only this value. A stored 3, a null
    // and a missing version all read as 1, while 2.0 has already failed.
    object["version"] = currentVersion;
    return fromJson(object);
}

// Covers the same six fields as the defaulted ==. A new field joins the comparison by itself, but
// has to be added by hand here and in toJson(), fromJson() and toString().
std::size_t UserOverride::hash() const {
    return hashValues(version, name, isAutoUpdateDisable, updateInterval, enableWarp,
                      enableFragment);
}

QString UserOverride::toString() const {
    return recordText("UserOverride", {{"version", fieldText(version)},
                                       {"name", fieldText(name)},
                                       {"isAutoUpdateDisable", fieldText(isAutoUpdateDisable)},
                                       {"updateInterval", fieldText(updateInterval)},
                                       {"enableWarp", fieldText(enableWarp)},
                                       {"enableFragment", fieldText(enableFragment)}});
}

}  // namespace quillon
