/*
 * Holds the non-template helpers of the value templates: short type names, decimal text and the
 * error for a stored value of another kind.
 */
#include "core/preferences/preference_value.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace quillon::preference {

QString demangledName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type.name());
    // The demangler allocates its result with malloc; the name is already copied, and freeing null
    // after a failure does nothing.
    std::free(demangled);
    const auto lt = name.indexOf(QLatin1Char('<'));
    // Searching back from the first "<" skips namespaces inside template arguments:
    // "a::Box<b::Item>" gives "Box<b::Item>".
    const auto ns = name.lastIndexOf(QStringLiteral("::"), lt < 0 ? -1 : lt);
    return ns < 0 ? name : name.mid(ns + 2);
}

QString formatDecimal(double value) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    QString out = QString::fromLatin1(buffer, end - buffer);
    // Exponent forms such as "1e+30", and "inf" or "nan", contain other characters and so get no
    // ".0".
    const bool whole =
        std::all_of(out.cbegin(), out.cend(), [](QChar c) { return c.isDigit() || c == '-'; });
    if (whole) out += QStringLiteral(".0");
    return out;
}

void throwWrongKind(const platform::StoredValue& stored, const QString& expected) {
    throw FailureException(PlainError{QStringLiteral("stored value is a %1, not a %2")
                                          .arg(platform::storedKindName(stored), expected)});
}

}  // namespace quillon::preference
