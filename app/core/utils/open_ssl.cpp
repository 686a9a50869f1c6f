/*
 * Opens libcrypto and binds four of its functions into one table that get() keeps for later calls.
 */
#include "core/utils/open_ssl.hpp"

#include "core/utils/shared_library.hpp"

namespace quillon {

namespace {

OpenSsl load() {
    // The same major version the headers are from.
    void* library = SharedLibrary::open(QStringLiteral("libcrypto.so.3"));
    OpenSsl functions;
    SharedLibrary::bind(functions.randBytes, library, "RAND_bytes");
    SharedLibrary::bind(functions.hmac, library, "HMAC");
    SharedLibrary::bind(functions.sha256, library, "EVP_sha256");
    SharedLibrary::bind(functions.memcmp, library, "CRYPTO_memcmp");
    return functions;
}

}  // namespace

const OpenSsl& OpenSsl::get() {
    // A throw from load() leaves the static uninitialised, so the next call loads again; threads
    // arriving during a load wait for it.
    static const OpenSsl functions = load();
    return functions;
}

}  // namespace quillon
