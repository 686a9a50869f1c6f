#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace quillon {

class Container;

// One setting as declared by its owner: the store key, the default, how the
// value turns into its stored form and back, which values are acceptable, and
// whether it is a secret. A secret's values never reach a log line or the
// state log.
//
// Without `mapFrom`/`mapTo` the value is stored as it is (text, boolean,
// integer, double, or a list of texts kept as one text joined with ";").
template <class T, class S = T>
struct Preference {
    QString key;
    T defaultValue{};
    // Gives the default from the container when a holder is made; nothing
    // keeps `defaultValue`.
    std::function<std::optional<T>(Container&)> defaultValueFunction = {};
    // May throw: the read then gives the default.
    std::function<T(const S&)> mapFrom = {};
    // Nothing means there is no stored form, and the write fails.
    std::function<std::optional<S>(const T&)> mapTo = {};
    std::function<bool(const T&)> validator = {};
    bool sensitive = false;

    // This declaration with the default that `defaultValueFunction` gives in
    // `c`, if it gives one.
    Preference resolved(Container& c) const {
        Preference out = *this;
        if (defaultValueFunction)
            if (auto value = defaultValueFunction(c)) out.defaultValue = std::move(*value);
        return out;
    }
};

}  // namespace quillon
