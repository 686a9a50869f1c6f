#pragma once

#include "core/haptic/haptic_feedback.hpp"

#include <vector>

namespace quillon::test {

// The platform's feedback, noting each request.
struct RecordedImpacts : HapticFeedback {
    void impact(HapticImpact strength) override { impacts.push_back(strength); }
    std::vector<HapticImpact> impacts;
};

}  // namespace quillon::test
