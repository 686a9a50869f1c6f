#pragma once

#include "core/model/failure.hpp"

#include "key_value_store/key_value_store.hpp"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <concepts>
#include <limits>
#include <optional>
#include <type_traits>
#include <typeinfo>

// How setting values meet the store: their kinds, their type names and their
// text forms in log lines.
namespace quillon::preference {

template <class X>
struct IsOptional : std::false_type {};
template <class X>
struct IsOptional<std::optional<X>> : std::true_type {};

template <class X>
concept Integer = std::integral<X> && !std::same_as<X, bool>;

template <class X>
concept HasTextForm = requires(const X& x) {
    { toString(x) } -> std::convertible_to<QString>;
};

// The type's name without namespaces, e.g. "ActionsAtClosing".
QString demangledName(const std::type_info& type);

// The name of a value type in log lines.
template <class X>
QString typeName() {
    if constexpr (std::same_as<X, bool>)
        return QStringLiteral("bool");
    else if constexpr (std::same_as<X, QString>)
        return QStringLiteral("String");
    else if constexpr (Integer<X>)
        return QStringLiteral("int");
    else if constexpr (std::floating_point<X>)
        return QStringLiteral("double");
    else if constexpr (std::same_as<X, QStringList>)
        return QStringLiteral("List<String>");
    else if constexpr (IsOptional<X>::value)
        return typeName<typename X::value_type>() + QLatin1Char('?');
    else
        return demangledName(typeid(X));
}

// A double in the shortest form that reads back exactly, with ".0" for whole
// numbers (868 gives "868.0").
QString formatDecimal(double value);

// The text form of a value in log lines.
template <class X>
QString text(const X& value) {
    if constexpr (std::same_as<X, QString>)
        return value;
    else if constexpr (std::same_as<X, bool>)
        return value ? QStringLiteral("true") : QStringLiteral("false");
    else if constexpr (Integer<X>)
        return QString::number(value);
    else if constexpr (std::floating_point<X>)
        return formatDecimal(value);
    else if constexpr (std::same_as<X, QStringList>)
        return QLatin1Char('[') + value.join(QStringLiteral(", ")) + QLatin1Char(']');
    else if constexpr (IsOptional<X>::value)
        return value ? text(*value) : QStringLiteral("null");
    else if constexpr (std::same_as<X, QPointF>)
        return QStringLiteral("Offset(%1, %2)")
            .arg(formatDecimal(value.x()), formatDecimal(value.y()));
    else if constexpr (std::same_as<X, QSizeF>)
        return QStringLiteral("Size(%1, %2)")
            .arg(formatDecimal(value.width()), formatDecimal(value.height()));
    else if constexpr (HasTextForm<X>)
        return toString(value);
    else
        return QStringLiteral("Instance of '%1'").arg(demangledName(typeid(X)));
}

// The store value for a stored form: text, boolean, integer, double, or a list
// of texts joined with ";". Nothing for an absent value or any other type.
template <class X>
std::optional<platform::StoredValue> toStored(const X& value) {
    // Built in place: moving a variant here trips GCC's uninitialised-use
    // warning in sanitiser builds.
    using Out = std::optional<platform::StoredValue>;
    if constexpr (std::same_as<X, QString> || std::same_as<X, bool>)
        return Out(std::in_place, std::in_place_type<X>, value);
    else if constexpr (Integer<X>)
        return Out(std::in_place, std::in_place_type<qint64>, static_cast<qint64>(value));
    else if constexpr (std::floating_point<X>)
        return Out(std::in_place, std::in_place_type<double>, static_cast<double>(value));
    else if constexpr (std::same_as<X, QStringList>)
        return Out(std::in_place, std::in_place_type<QString>, value.join(QLatin1Char(';')));
    else if constexpr (IsOptional<X>::value)
        return value ? toStored(*value) : std::nullopt;
    else
        return std::nullopt;
}

[[noreturn]] void throwWrongKind(const platform::StoredValue& stored, const QString& expected);

// Reads a stored value as X; throws when it is of another kind. A list of
// texts is kept as one text split at every ";".
template <class X>
X fromStored(const platform::StoredValue& stored) {
    if constexpr (IsOptional<X>::value) {
        return fromStored<typename X::value_type>(stored);
    } else if constexpr (std::same_as<X, QStringList>) {
        if (const auto* s = std::get_if<QString>(&stored)) return s->split(QLatin1Char(';'));
        throwWrongKind(stored, typeName<QString>());
    } else if constexpr (std::same_as<X, QString> || std::same_as<X, bool> ||
                         std::same_as<X, double>) {
        if (const auto* v = std::get_if<X>(&stored)) return *v;
        throwWrongKind(stored, typeName<X>());
    } else if constexpr (Integer<X>) {
        const auto* v = std::get_if<qint64>(&stored);
        if (!v) throwWrongKind(stored, typeName<X>());
        if (*v < std::numeric_limits<X>::min() || *v > std::numeric_limits<X>::max())
            throw FailureException(PlainError{QStringLiteral("stored integer is out of range")});
        return static_cast<X>(*v);
    } else {
        throwWrongKind(stored, typeName<X>());
    }
}

}  // namespace quillon::preference
