#pragma once

namespace quillon {

enum class HapticImpact { light, medium, heavy };

// The platform's haptic feedback. Requests are fire-and-forget.
class HapticFeedback {
public:
    virtual ~HapticFeedback() = default;
    virtual void impact(HapticImpact strength) = 0;
};

// The desktop: no haptic device. Every request is taken and does nothing,
// quietly, as a platform without feedback ignores it.
class NoHapticFeedback : public HapticFeedback {
public:
    void impact(HapticImpact) override {}
};

}  // namespace quillon
