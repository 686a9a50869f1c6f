#pragma once

#include "core/model/closed_family.hpp"
#include "core/model/failure.hpp"

#include <optional>

namespace quillon {

// The option settings could not be turned into an engine options document.
struct ConfigOptionUnexpectedFailure {
    std::optional<Failure> error;
    std::optional<QString> stackTrace;
    bool operator==(const ConfigOptionUnexpectedFailure&) const = default;
};

// A profile asks for WARP but no WARP configuration exists.
struct MissingWarpConfigFailure {
    bool operator==(const MissingWarpConfigFailure&) const = default;
};

// Why the engine options could not be made.
class ConfigOptionFailure
    : public ClosedFamily<ConfigOptionUnexpectedFailure, MissingWarpConfigFailure> {
public:
    using ClosedFamily::ClosedFamily;

    // The unexpected member from an error and its stack trace; an empty trace is none.
    static ConfigOptionFailure unexpected(Failure error, const QString& stackTrace = {});

    QString toString() const;
    FailurePresentation present(const Translations& t) const;
    FailureMarker marker() const;
    std::optional<Failure> wrappedError() const;

    bool operator==(const ConfigOptionFailure&) const = default;
    // Agrees with ==.
    std::size_t hash() const;
};

}  // namespace quillon

template <>
struct std::hash<quillon::ConfigOptionFailure> {
    std::size_t operator()(const quillon::ConfigOptionFailure& f) const noexcept {
        return f.hash();
    }
};
