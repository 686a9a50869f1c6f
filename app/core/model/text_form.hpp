#pragma once

#include "core/model/failure.hpp"

#include <optional>

namespace quillon {

// A field of a record's text form: the value's own text, or null when absent.
inline QString textOrNull(const std::optional<QString>& value) {
    return value ? *value : QStringLiteral("null");
}
inline QString textOrNull(const std::optional<Failure>& value) {
    return value ? value->toString() : QStringLiteral("null");
}

}  // namespace quillon
