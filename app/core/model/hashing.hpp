/*
 * Combines the hashes of a record's fields into one, choosing an overload of hashOf for each
 * field's type.
 */
#pragma once

#include <QHashFunctions>
#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

namespace quillon {

// Hashes consistent with value equality, for records made of these fields.
inline std::size_t hashOf(const QString& value) {
    return qHash(value);
}
template <class T>
std::size_t hashOf(const T& value) {
    return std::hash<T>{}(value);
}
template <class Rep, class Period>
std::size_t hashOf(std::chrono::duration<Rep, Period> value) {
    return std::hash<Rep>{}(value.count());
}
template <class T>
std::size_t hashOf(const std::optional<T>& value) {
    // Adding 1 keeps a held value that hashes to 0 apart from an empty optional.
    return value ? hashOf(*value) + 1 : 0;
}

template <class... Ts>
std::size_t hashValues(const Ts&... values) {
    std::size_t seed = 0;
    ((seed ^= hashOf(values) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)), ...);
    return seed;
}

}  // namespace quillon
