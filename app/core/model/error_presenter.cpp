/*
 * Reduces an error to a type text and an optional detail by trying the most specific source first.
 * The other two methods build on errorToPair, so alerts and short texts follow the same choice.
 */
#include "core/model/error_presenter.hpp"

#include "core/http_client/http_exception_presenter.hpp"
#include "core/model/grpc_error.hpp"
#include "gen/translations.hpp"

namespace quillon {

FailurePresentation ErrorPresenter::errorToPair(const Translations& t, const Failure& error) {
    // The recursion ends at once, since a PlainError has no marker and no presentation: the
    // engine's message becomes the detail, without the code. A GrpcError with no message goes on
    // to its full text form below.
    if (const auto* grpc = error.as<GrpcError>(); grpc && grpc->message)
        return errorToPair(t, PlainError{*grpc->message});
    // Comes before the presentable check, so a wrapped error wins over the wrapper's own texts.
    if (error.marker() == FailureMarker::unexpected)
        if (const auto wrapped = error.wrappedError()) return errorToPair(t, *wrapped);
    try {
        if (error.presentable()) return error.present(t);
        if (const auto* http = error.as<HttpError>())
            return HttpExceptionPresenter::present(*http, t);
    } catch (...) {
        // A presentation that fails falls through to the plain form.
    }
    return {t.errors().unexpected(), error.toString()};
}

FailurePresentation ErrorPresenter::presentError(const Translations& t, const Failure& error,
                                                 const QString& action) {
    const auto pair = errorToPair(t, error);
    return {action, pair.message ? pair.type + QLatin1Char('\n') + *pair.message : pair.type};
}

QString ErrorPresenter::presentShortError(const Translations& t, const Failure& error) {
    return errorToPair(t, error).type;
}

}  // namespace quillon
