/*
 * Fills a table of libcurl function pointers from the shared library and starts libcurl before
 * handing the table out.
 */
#include "core/http_client/curl_api.hpp"

#include "core/model/failure.hpp"
#include "core/utils/shared_library.hpp"

namespace quillon {

namespace {

CurlApi load() {
    // The same ABI as the headers (libcurl4-openssl-dev).
    void* library = SharedLibrary::open(QStringLiteral("libcurl.so.4"));
    CurlApi api;
// For `easy_init` this looks up "curl_easy_init" and stores it in `api.easy_init`.
#define QUILLON_CURL_BIND(name) SharedLibrary::bind(api.name, library, "curl_" #name);
    QUILLON_CURL_CALLS(QUILLON_CURL_BIND)
#undef QUILLON_CURL_BIND
    decltype(&curl_global_init) globalInit = nullptr;
    SharedLibrary::bind(globalInit, library, "curl_global_init");
    if (const CURLcode code = globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
        throw FailureException(
            PlainError{QStringLiteral("libcurl could not start: %1")
                           .arg(QString::fromUtf8(api.easy_strerror(code)))});
    return api;
}

}  // namespace

const CurlApi& CurlApi::get() {
    // Simultaneous first callers wait for one `load`; if it throws, the static stays unset, so the
    // next call loads again.
    static const CurlApi api = load();
    return api;
}

}  // namespace quillon
