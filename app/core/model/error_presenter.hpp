#pragma once

#include "core/model/failure.hpp"

#include <QString>

namespace quillon {

class Translations;

// Turns any error value into the texts the screens show. Never fails: a
// value of an unforeseen kind presents as an unexpected error.
class ErrorPresenter {
public:
    // A failure presents itself; an unexpected failure presents what it
    // wraps; errors of the HTTP client and the engine link have their own
    // texts; anything else is "Unexpected error" with its text form.
    static FailurePresentation errorToPair(const Translations& t, const Failure& error);
    // For an alert about a failed action: the action as type, the error's
    // type (and message, on the next line) as message.
    static FailurePresentation presentError(const Translations& t, const Failure& error,
                                            const QString& action);
    // The error's type text alone.
    static QString presentShortError(const Translations& t, const Failure& error);
};

}  // namespace quillon
