/*
 * Picks translated text by the error's kind and passes the error's own message along as the second
 * text, except for time-outs.
 */
#include "core/http_client/http_exception_presenter.hpp"

#include "gen/translations.hpp"

namespace quillon {

FailurePresentation HttpExceptionPresenter::present(const HttpError& error, const Translations& t) {
    const auto& texts = t.errors().connection();
    switch (error.kind) {
        case HttpErrorKind::connectionTimeout:
        case HttpErrorKind::sendTimeout:
        case HttpErrorKind::receiveTimeout:
            // The three time-outs look alike here: which phase ran out is not shown.
            return {texts.timeout(), std::nullopt};
        case HttpErrorKind::badCertificate:
            return {texts.badCertificate(), error.message};
        case HttpErrorKind::badResponse:
            return {texts.badResponse(), error.message};
        case HttpErrorKind::connectionError:
            return {texts.connectionError(), error.message};
        case HttpErrorKind::cancelled:
        case HttpErrorKind::unknown:
            break;
    }
    // An answer over the size cap also ends here, as its kind is `unknown`; its message then names
    // the limit.
    return {texts.unexpected(), error.message};
}

}  // namespace quillon
