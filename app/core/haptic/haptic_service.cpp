/*
 * Sends the three strengths of request through one private step, which checks the user's setting
 * and then calls the feedback object. Whatever that step throws is swallowed, so callers can await
 * a request without handling errors.
 */
#include "core/haptic/haptic_service.hpp"

namespace quillon {

HapticService::HapticService(Container& c)
    : HapticService(c, std::make_shared<NoHapticFeedback>()) {}

HapticService::HapticService(Container& c, std::shared_ptr<HapticFeedback> feedback)
    : Holder(c), m_feedback(std::move(feedback)) {}

const PreferenceAccessor<bool>& HapticService::hapticFeedback() {
    static const auto accessor = PreferencesNotifier<bool>::create(
        {.key = QStringLiteral("haptic_feedback"), .defaultValue = true});
    return accessor;
}

QCoro::Task<> HapticService::lightImpact() {
    return impact(HapticImpact::light);
}
QCoro::Task<> HapticService::mediumImpact() {
    return impact(HapticImpact::medium);
}
QCoro::Task<> HapticService::heavyImpact() {
    return impact(HapticImpact::heavy);
}

Flow<> HapticService::impact(HapticImpact strength) {
    try {
        // The setting is looked up at each request, so switching it off takes effect from the next
        // one.
        if (hapticFeedback().get(container()).state()) m_feedback->impact(strength);
    } catch (...) {
        // Feedback is a nicety: an unreadable setting or a failing device never
        // reaches the caller.
    }
    co_return;
}

}  // namespace quillon
