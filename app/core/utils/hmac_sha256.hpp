#pragma once

#include <string>
#include <string_view>

namespace quillon {

// HMAC-SHA-256 from OpenSSL. Throws FailureException when libcrypto cannot be
// loaded or the digest fails.
class HmacSha256 {
public:
    static constexpr std::size_t kSize = 32;

    // The raw 32-byte digest of `data` under `key`.
    static std::string digest(std::string_view key, std::string_view data);
    // Whether two digests are the same, in time that does not depend on where
    // they differ.
    static bool equal(std::string_view a, std::string_view b);
};

}  // namespace quillon
