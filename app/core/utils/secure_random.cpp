/*
 * Draws bytes from the OpenSSL generator and shapes them into text or UUIDs. text() and uuidV4()
 * both build on bytes(), which throws when the generator fails, so neither checks for that itself.
 */
#include "core/utils/secure_random.hpp"

#include "core/model/failure.hpp"
#include "core/utils/open_ssl.hpp"

#include <stdexcept>

namespace quillon {

std::string SecureRandom::bytes(std::size_t count) {
    std::string out(count, '\0');
    if (count == 0) return out;
    decltype(&RAND_bytes) randBytes = nullptr;
    try {
        randBytes = OpenSsl::get().randBytes;
    } catch (const FailureException& e) {
        throw std::runtime_error(std::string("the secure random generator is missing: ") +
                                 e.what());
    }
    if (randBytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
        throw std::runtime_error("the secure random generator failed");
    return out;
}

std::string SecureRandom::text(std::size_t length, std::string_view alphabet) {
    // One byte picks one character, so it can't reach more than 256; an empty alphabet would mean
    // a division by zero below.
    if (alphabet.empty() || alphabet.size() > 256)
        throw std::invalid_argument("the alphabet must have 1 to 256 characters");
    // Bytes at or above the largest multiple of the alphabet's size are
    // dropped, so every character is equally likely.
    const std::size_t limit = 256 - 256 % alphabet.size();
    std::string out;
    out.reserve(length);
    while (out.size() < length) {
        // The 16 spare bytes make up for dropped ones; if too many are dropped, the outer loop
        // draws again.
        for (const char c : bytes(length - out.size() + 16)) {
            const auto value = static_cast<unsigned char>(c);
            if (value >= limit) continue;
            out.push_back(alphabet[value % alphabet.size()]);
            if (out.size() == length) break;
        }
    }
    return out;
}

QString SecureRandom::uuidV4() {
    std::string raw = bytes(16);
    raw[6] = static_cast<char>((raw[6] & 0x0f) | 0x40);  // version 4
    // Keeps the low six bits: 0xff becomes 0xbf, so the fourth group starts with 8, 9, a or b.
    raw[8] = static_cast<char>((raw[8] & 0x3f) | 0x80);  // RFC 4122 variant
    const QString hex = QString::fromLatin1(QByteArray(raw.data(), 16).toHex());
    return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) +
           QLatin1Char('-') + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}

}  // namespace quillon
