/*
 * Draws random text from an alphabet of 62 characters and holds it in a function-local static, so
 * one process keeps one value.
 */
#include "pelmarkcore/core_secret.hpp"

#include "core/utils/secure_random.hpp"

namespace quillon {

const std::string& CoreSecret::value() {
    static const std::string secret = generate();
    return secret;
}

std::string CoreSecret::generate() {
    return SecureRandom::text(kLength,
                              "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
}

}  // namespace quillon
