# libcurl is opened at the first HTTP request (core/http_client/curl_api.hpp):
# its headers only, so loading the app library does not load it.
pkg_check_modules(CURL REQUIRED libcurl)
target_include_directories(quillon-app SYSTEM PRIVATE ${CURL_INCLUDE_DIRS})
