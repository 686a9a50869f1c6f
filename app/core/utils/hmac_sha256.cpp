/*
 * Computes and compares HMAC-SHA-256 digests through the shared OpenSsl instance.
 */
#include "core/utils/hmac_sha256.hpp"

#include "core/model/failure.hpp"
#include "core/utils/open_ssl.hpp"

namespace quillon {

std::string HmacSha256::digest(std::string_view key, std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    const OpenSsl& openSsl = OpenSsl::get();
    if (!openSsl.hmac(openSsl.sha256(), key.data(), static_cast<int>(key.size()),
                      reinterpret_cast<const unsigned char*>(data.data()), data.size(), out,
                      &size))
        throw FailureException(PlainError{QStringLiteral("HMAC-SHA-256 failed")});
    // The buffer has room for OpenSSL's largest digest, so the result is cut to the size reported;
    // the explicit length also keeps zero bytes.
    return std::string(reinterpret_cast<const char*>(out), size);
}

bool HmacSha256::equal(std::string_view a, std::string_view b) {
    // Sizes are compared first, because the byte comparison reads a.size() bytes from both.
    return a.size() == b.size() && OpenSsl::get().memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace quillon
