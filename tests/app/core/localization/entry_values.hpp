#pragma once

#include "core/localization/text_function.hpp"

#include <optional>
#include <stdexcept>

namespace quillon::test {

// The text a lookup gave, or a marker that shows in a failed comparison.
inline QString textOf(const std::optional<TextEntry>& entry) {
    if (!entry || !std::holds_alternative<QString>(*entry)) return QStringLiteral("<not a text>");
    return std::get<QString>(*entry);
}

inline TextFunction functionOf(const std::optional<TextEntry>& entry) {
    if (!entry || !std::holds_alternative<TextFunction>(*entry)) throw std::runtime_error("not a function");
    return std::get<TextFunction>(*entry);
}

}  // namespace quillon::test
