#pragma once

#include <string>

namespace quillon {

// The secret the engine core is set up with: made once per process, kept in
// memory only, never logged or stored. Every call of the engine's API carries
// it, so no other local program can drive the engine.
class CoreSecret {
public:
    static constexpr std::size_t kLength = 100;

    // The process's secret, made at the first call.
    static const std::string& value();
    // A new secret: kLength characters from a-z, A-Z and 0-9.
    static std::string generate();
};

}  // namespace quillon
