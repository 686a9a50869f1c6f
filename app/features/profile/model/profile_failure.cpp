/*
 * Builds the failures of profile operations and turns them into log text, a message for the user
 * and an expected or unexpected marker. toString() and present() test the members in turn and take
 * whatever is left as the cancelled one, dereferencing it unchecked, so a new member of the family
 * needs its own branch before their last return.
 */
#include "features/profile/model/profile_failure.hpp"

#include "core/model/hashing.hpp"
#include "core/model/text_form.hpp"
#include "gen/translations.hpp"

namespace quillon {

ProfileFailure ProfileFailure::unexpected(Failure error, const QString& stackTrace) {
    return ProfileUnexpectedFailure{
        std::move(error), stackTrace.isEmpty() ? std::nullopt : std::optional(stackTrace)};
}

// The local static is built on the first call and lives until the program exits, so callers may
// keep the reference.
const ProfileFailure& ProfileFailure::cancelByUser() {
    static const ProfileFailure instance{ProfileCancelByUserFailure{}};
    return instance;
}

QString ProfileFailure::toString() const {
    if (const auto* f = as<ProfileUnexpectedFailure>())
        return recordText("ProfileFailure.unexpected", {{"error", textOrNull(f->error)},
                                                        {"stackTrace", textOrNull(f->stackTrace)}});
    if (const auto* f = as<ProfileInvalidConfigFailure>())
        return recordText("ProfileFailure.invalidConfig",
                          {{"message", textOrNull(f->message)},
                           {"configOptionFailure", textOrNull(f->configOptionFailure)}});
    return recordText("ProfileFailure.cancelByUser",
                      {{"message", as<ProfileCancelByUserFailure>()->message}});
}

FailurePresentation ProfileFailure::present(const Translations& t) const {
    const auto& texts = t.errors().profiles();
    if (as<ProfileUnexpectedFailure>()) return {texts.unexpected(), std::nullopt};
    if (const auto* f = as<ProfileInvalidConfigFailure>()) {
        // A failure of the engine options presents itself: its title and message replace the
        // invalid-config ones, and f->message is not shown.
        if (f->configOptionFailure) return f->configOptionFailure->present(t);
        return {texts.invalidConfig(), f->message};
    }
    return {texts.canceledByUser(), as<ProfileCancelByUserFailure>()->message};
}

FailureMarker ProfileFailure::marker() const {
    return as<ProfileUnexpectedFailure>() ? FailureMarker::unexpected : FailureMarker::expected;
}

// Gives out the error of the unexpected member alone; a configOptionFailure is not reported here.
std::optional<Failure> ProfileFailure::wrappedError() const {
    if (const auto* f = as<ProfileUnexpectedFailure>()) return f->error;
    return std::nullopt;
}

std::size_t ProfileFailure::hash() const {
    // Failures have no hash of their own; their text forms stand in.
    return hashValues(member().index(), toString());
}

}  // namespace quillon
