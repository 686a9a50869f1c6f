#pragma once

#include <curl/curl.h>

// Every libcurl call the HTTP exchange makes.
// clang-format off
#define QUILLON_CURL_CALLS(X)                                                            \
    X(easy_init) X(easy_cleanup) X(easy_setopt) X(easy_getinfo) X(easy_strerror)      \
    X(multi_init) X(multi_cleanup) X(multi_setopt) X(multi_add_handle)                 \
    X(multi_remove_handle) X(multi_socket_action) X(multi_info_read)                   \
    X(slist_append) X(slist_free_all)
// clang-format on

namespace quillon {

// libcurl, opened at the first HTTP request instead of with the app library:
// start-up sends none, and libcurl brings OpenSSL and a dozen libraries more.
struct CurlApi {
#define QUILLON_CURL_MEMBER(name) decltype(&curl_##name) name = nullptr;
    QUILLON_CURL_CALLS(QUILLON_CURL_MEMBER)
#undef QUILLON_CURL_MEMBER

    // Loads and initialises libcurl the first time; safe from any thread.
    // Throws FailureException with the loader's message when it cannot, and
    // tries again at the next call.
    static const CurlApi& get();
};

}  // namespace quillon
