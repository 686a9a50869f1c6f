#pragma once

namespace quillon {

enum class HapticImpact { light, medium, heavy };

// The platform's haptic feedback. Requests are fire-and-forget.
class HapticFeedback {
public:
    virtual ~HapticFeedback() = default;
    virtual void impact(HapticImpact strength) = 0;
};

// The desktop: no haptic device. The first request notes that in the log;
// every request is taken and does nothing.
class NoHapticFeedback : public HapticFeedback {
public:
    void impact(HapticImpact) override;

private:
    bool m_told = false;
};

}  // namespace quillon
