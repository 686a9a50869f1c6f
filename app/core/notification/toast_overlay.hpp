#pragma once

#include "core/model/custom_toast.hpp"

namespace quillon {

// The toast layer of the root view, which the view hands to the
// notification controller once it is mounted.
class ToastOverlay {
public:
    virtual ~ToastOverlay() = default;
    virtual void dismissAll() = 0;
    // Shows the toast at the bottom-start corner of the window.
    virtual void showToast(const CustomToast& toast) = 0;
};

}  // namespace quillon
