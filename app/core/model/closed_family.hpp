#pragma once

#include <concepts>
#include <type_traits>
#include <variant>

namespace quillon {

// Base of a closed family of immutable records (a status, a failure kind):
// holds exactly one member, converts from each member, and compares by the
// member's value.
template <class... Members>
class ClosedFamily {
public:
    using Member = std::variant<Members...>;

    template <class M>
    requires(std::same_as<std::decay_t<M>, Members> || ...) ClosedFamily(M member)
        : m_member(std::move(member)) {}  // NOLINT: each member is one of the family

    const Member& member() const { return m_member; }
    template <class M>
    bool is() const {
        return std::holds_alternative<M>(m_member);
    }
    template <class M>
    const M* as() const {
        return std::get_if<M>(&m_member);
    }

    bool operator==(const ClosedFamily&) const = default;

private:
    Member m_member;
};

}  // namespace quillon
