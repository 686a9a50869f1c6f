#pragma once

#include "core/model/closed_family.hpp"
#include "core/model/failure.hpp"

#include <cstddef>
#include <optional>

namespace quillon {

// An error no profile operation expected, with its stack trace.
struct ProfileUnexpectedFailure {
    std::optional<Failure> error;
    std::optional<QString> stackTrace;
    bool operator==(const ProfileUnexpectedFailure&) const = default;
};

// The engine refused a profile's configuration, or the engine options for
// it could not be made (then `configOptionFailure` holds that failure).
struct ProfileInvalidConfigFailure {
    std::optional<QString> message;
    std::optional<Failure> configOptionFailure;
    bool operator==(const ProfileInvalidConfigFailure&) const = default;
};

// The user cancelled the download of a profile.
struct ProfileCancelByUserFailure {
    static constexpr const char* text =
        "HTTP request for getting profile content canceled by user.";
    QString message = QString::fromLatin1(text);
    bool operator==(const ProfileCancelByUserFailure&) const { return true; }
};

// The failure of every profile operation.
class ProfileFailure : public ClosedFamily<ProfileUnexpectedFailure, ProfileInvalidConfigFailure,
                                           ProfileCancelByUserFailure> {
public:
    using ClosedFamily::ClosedFamily;

    // The unexpected member from an error and its stack trace; an empty trace is none.
    static ProfileFailure unexpected(Failure error, const QString& stackTrace = {});
    // The one cancelled failure.
    static const ProfileFailure& cancelByUser();

    QString toString() const;
    FailurePresentation present(const Translations& t) const;
    FailureMarker marker() const;
    std::optional<Failure> wrappedError() const;

    bool operator==(const ProfileFailure&) const = default;
    std::size_t hash() const;
};

}  // namespace quillon
