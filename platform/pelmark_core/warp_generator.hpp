#pragma once

#include "pcore.pb.h"

#include <string>

namespace quillon::platform::pelmark {

// Makes WARP WireGuard accounts without a network: a fresh X25519 key pair
// for each call and account fields of the same form the service gives. Given
// account fields are kept.
class WarpGenerator {
public:
    WarpGenerator();

    // Throws std::runtime_error when the key pair cannot be made.
    pcore::WarpGenerationResponse generate(const pcore::GenerateWarpConfigRequest& request) const;

private:
    // Stands in for the WARP endpoint's key, the same for every account.
    std::string m_peerPublicKey;
};

}  // namespace quillon::platform::pelmark
