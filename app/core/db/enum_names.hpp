#pragma once

#include "core/db/sqlite_failure.hpp"

#include <QString>

#include <array>
#include <cstddef>
#include <utility>

namespace quillon {

// The names of an enumeration's members: how it is stored ("remote") and
// its text form ("ProfileType.remote").
template <class E, std::size_t N>
struct EnumNames {
    const char* type;
    std::array<std::pair<E, const char*>, N> members;

    QString name(E value) const {
        for (const auto& [member, text] : members)
            if (member == value) return QString::fromLatin1(text);
        return {};
    }
    // Throws an InvalidDataFailure for a name that is no member's.
    E fromName(const QString& stored) const {
        for (const auto& [member, text] : members)
            if (stored == QLatin1String(text)) return member;
        throwInvalidData(
            QStringLiteral("%1 has no member named \"%2\"").arg(QLatin1String(type), stored));
    }
    QString text(E value) const {
        return QString::fromLatin1(type) + QLatin1Char('.') + name(value);
    }
};

}  // namespace quillon
