#pragma once

#include "core/model/date_time.hpp"
#include "core/model/text_form.hpp"
#include "core/model/value.hpp"

#include <optional>

namespace quillon {

// Text forms of record fields: each value in its own form, none as null.
inline QString fieldText(const QString& value) {
    return value;
}
inline QString fieldText(qint64 value) {
    return QString::number(value);
}
inline QString fieldText(int value) {
    return QString::number(value);
}
inline QString fieldText(bool value) {
    return boolText(value);
}
inline QString fieldText(const DateTime& value) {
    return value.toString();
}
inline QString fieldText(Duration value) {
    return durationText(value);
}
template <class T>
requires requires(const T& v) {
    { v.toString() } -> std::convertible_to<QString>;
}
QString fieldText(const T& value) {
    return value.toString();
}

template <class T>
QString fieldText(const std::optional<T>& value) {
    return value ? fieldText(*value) : QStringLiteral("null");
}

// A change-set field: "Value(<value>)" when present, else "Value.absent()".
template <class T>
QString fieldText(const Value<T>& value) {
    return value.present() ? QStringLiteral("Value(%1)").arg(fieldText(value.value()))
                           : QStringLiteral("Value.absent()");
}

}  // namespace quillon
