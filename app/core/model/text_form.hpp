#pragma once

#include "core/model/failure.hpp"

#include <initializer_list>
#include <optional>
#include <utility>

namespace quillon {

// A field of a record's text form: the value's own text, or null when absent.
inline QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

inline QString textOrNull(const std::optional<QString>& value) {
    return value ? *value : QStringLiteral("null");
}
inline QString textOrNull(const std::optional<Failure>& value) {
    return value ? value->toString() : QStringLiteral("null");
}

// "<name>(<field>: <value>, ...)". Values are put in as they are, so a
// value cannot be mistaken for a placeholder.
inline QString recordText(const char* name,
                          std::initializer_list<std::pair<const char*, QString>> fields) {
    QString out = QString::fromLatin1(name) + QLatin1Char('(');
    bool first = true;
    for (const auto& [field, value] : fields) {
        if (!first) out += QStringLiteral(", ");
        first = false;
        out += QString::fromLatin1(field) + QStringLiteral(": ") + value;
    }
    return out + QLatin1Char(')');
}

}  // namespace quillon
