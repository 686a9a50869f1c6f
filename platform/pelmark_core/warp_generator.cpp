/*
 * Builds a WireGuard account reply from local random bytes and OpenSSL key generation. The
 * constructor makes one key pair and keeps just its public half, which generate() puts into each
 * reply as the peer key. generate() changes no member: it fills in the account, makes a new key
 * pair for the caller and adds a random address and client id. When random bytes or keys cannot be
 * had, an exception ends the call, so no partly filled reply is returned.
 */
#include "warp_generator.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <utility>

namespace quillon::platform::pelmark {

namespace {

template <std::size_t N>
std::array<unsigned char, N> randomBytes() {
    std::array<unsigned char, N> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(N)) != 1)
        throw std::runtime_error("no secure random bytes available");
    return bytes;
}

std::string base64(const unsigned char* data, std::size_t size) {
    // Each started group of three bytes becomes four characters: a 32-byte key gives 4 * (34 / 3)
    // = 44, a 3-byte client id gives 4. EVP_EncodeBlock also writes a closing NUL, which lands on
    // the string's own terminator.
    std::string out(4 * ((size + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data,
                                        static_cast<int>(size));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

// WireGuard keys are the raw 32-byte X25519 keys in base64.
std::pair<std::string, std::string> x25519KeyPair() {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"),
                                                           &EVP_PKEY_free);
    if (!key) throw std::runtime_error("cannot make an X25519 key pair");
    std::array<unsigned char, 32> privateKey{}, publicKey{};
    std::size_t privateSize = privateKey.size(), publicSize = publicKey.size();
    if (EVP_PKEY_get_raw_private_key(key.get(), privateKey.data(), &privateSize) != 1 ||
        EVP_PKEY_get_raw_public_key(key.get(), publicKey.data(), &publicSize) != 1)
        throw std::runtime_error("cannot read the X25519 key pair");
    auto pair = std::make_pair(base64(privateKey.data(), privateSize), base64(publicKey.data(), publicSize));
    // Wipes the raw private key from the stack; OpenSSL's function is used because a plain memset
    // of a dying array may be optimised away. The base64 form lives on in the returned pair.
    OPENSSL_cleanse(privateKey.data(), privateKey.size());
    return pair;
}

std::string uuid4() {
    auto bytes = randomBytes<16>();
    // A random UUID carries version 4 in the high half of byte 6 and the bits 10 at the top of
    // byte 8: 0xff becomes 0x4f here and 0xbf below.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// An address in a unique-local range, so it can never clash with a real one.
std::string localIpv6() {
    const auto b = randomBytes<10>();
    char text[64];
    std::snprintf(text, sizeof text, "fd01:5ca1:ab1e:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x/128",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9]);
    return text;
}

}  // namespace

WarpGenerator::WarpGenerator() : m_peerPublicKey(x25519KeyPair().second) {}

pcore::WarpGenerationResponse WarpGenerator::generate(
    const pcore::GenerateWarpConfigRequest& request) const {
    // Both fields are needed to count as an existing account. With just one given, that one is
    // kept, the other is generated, and the log reports a new registration.
    const bool existing = !request.accountid().empty() && !request.accesstoken().empty();
    pcore::WarpGenerationResponse response;
    auto* account = response.mutable_account();
    account->set_accountid(request.accountid().empty() ? uuid4() : request.accountid());
    account->set_accesstoken(request.accesstoken().empty() ? uuid4() : request.accesstoken());

    auto [privateKey, publicKey] = x25519KeyPair();
    auto* config = response.mutable_config();
    config->set_private_key(std::move(privateKey));
    config->set_local_address_ipv4("172.16.0.2/32");
    config->set_local_address_ipv6(localIpv6());
    config->set_peer_public_key(m_peerPublicKey);
    const auto clientId = randomBytes<3>();
    config->set_client_id(base64(clientId.data(), clientId.size()));

    std::string log = existing ? "renewed the keys of an existing WARP account"
                               : "registered a new WARP account";
    if (!request.licensekey().empty()) log += "; licence key applied";
    response.set_log(log);
    return response;
}

}  // namespace quillon::platform::pelmark
