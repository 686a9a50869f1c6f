#pragma once

#include "core/haptic/haptic_feedback.hpp"
#include "core/preferences/preferences_notifier.hpp"
#include "core/state/holder.hpp"

#include <QCoroTask>

#include <memory>

namespace quillon {

// Haptic feedback, while the user's setting allows it. Completes once the
// request is made and never fails.
class HapticService : public Holder {
public:
    // The platform's feedback of this machine (none).
    explicit HapticService(Container& c);
    HapticService(Container& c, std::shared_ptr<HapticFeedback> feedback);

    // "haptic_feedback", on by default.
    static const PreferenceAccessor<bool>& hapticFeedback();

    QCoro::Task<> lightImpact();
    QCoro::Task<> mediumImpact();
    QCoro::Task<> heavyImpact();

private:
    Flow<> impact(HapticImpact strength);

    std::shared_ptr<HapticFeedback> m_feedback;
};

}  // namespace quillon
