#pragma once

#include "core/model/custom_toast.hpp"
#include "core/notification/toast_overlay.hpp"
#include "core/state/holder.hpp"

#include <memory>

namespace quillon {

// Shows toasts over the window. Needs the root view's toast overlay: before
// the view is mounted every toast is refused.
class InAppNotificationController : public Holder {
public:
    explicit InAppNotificationController(Container& c) : Holder(c) {}

    // Given by the root view when it is mounted; null again when it goes.
    void setOverlay(std::shared_ptr<ToastOverlay> overlay) { m_overlay = std::move(overlay); }

    // Dismisses every toast, then shows `text` as an error toast for 5 s and
    // gives it. Throws FailureException while there is no overlay.
    CustomToast showErrorToast(const QString& text);

private:
    std::shared_ptr<ToastOverlay> m_overlay;
};

}  // namespace quillon
