#pragma once

#include <concepts>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace quillon {

// A field of a change set: either absent (left as it is) or present with a
// value. For a nullable field T is an optional, so "present with none"
// clears the field while "absent" keeps it.
template <class T>
class Value {
public:
    Value() = default;  // absent
    template <class U>
    requires(!std::same_as<std::remove_cvref_t<U>, Value> && std::constructible_from<T, U&&>)
        Value(U&& value)
        : m_present(true), m_value(std::forward<U>(value)) {}  // NOLINT: present

    static Value absent() { return {}; }

    bool present() const { return m_present; }
    const T& value() const {
        if (!m_present) throw std::logic_error("value is absent");
        return m_value;
    }
    // The value when present, else the fallback.
    const T& valueOr(const T& fallback) const { return m_present ? m_value : fallback; }

    bool operator==(const Value&) const = default;

private:
    bool m_present = false;
    T m_value{};
};

}  // namespace quillon
