#pragma once

#include <QString>

namespace quillon {

// A failure of the engine or the host known only by its text, e.g.
// "ERROR_BUILDING_CONFIG bad outbound" or "failed to stop macOS VPN tunnel".
struct CoreTextFailure {
    QString text;

    QString toString() const { return text; }
    bool operator==(const CoreTextFailure&) const = default;
};

}  // namespace quillon
