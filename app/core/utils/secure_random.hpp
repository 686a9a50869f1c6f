#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace quillon {

// Cryptographically secure random values from OpenSSL. Each call throws
// std::runtime_error when the generator cannot be seeded.
class SecureRandom {
public:
    static std::string bytes(std::size_t count);
    // `length` characters, each drawn uniformly from `alphabet` (at most 256).
    static std::string text(std::size_t length, std::string_view alphabet);
    // A random UUID version 4 in lower-case canonical form.
    static QString uuidV4();
};

}  // namespace quillon
