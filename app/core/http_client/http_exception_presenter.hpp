#pragma once

#include "core/http_client/http_error.hpp"
#include "core/model/failure.hpp"

namespace quillon {

class Translations;

class HttpExceptionPresenter {
public:
    // The screens' pair of texts for an error of the HTTP client.
    static FailurePresentation present(const HttpError& error, const Translations& t);
};

}  // namespace quillon
