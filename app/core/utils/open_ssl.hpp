#pragma once

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace quillon {

// The few OpenSSL functions the app calls, from libcrypto opened at their
// first use instead of with the app library: start-up needs none of them,
// and loading libcrypto would delay the window.
struct OpenSsl {
    decltype(&RAND_bytes) randBytes = nullptr;
    decltype(&HMAC) hmac = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&CRYPTO_memcmp) memcmp = nullptr;

    // Loads libcrypto the first time; safe from any thread. Throws
    // FailureException with the loader's message when it cannot, and tries
    // again at the next call.
    static const OpenSsl& get();
};

}  // namespace quillon
