#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

namespace quillon {

// What the dialogs reach outside themselves besides their holders: the
// window and the router. The root view fills them in.
struct DialogContext {
    // Hides the main window; completes once it is hidden.
    std::function<QCoro::Task<>()> hideWindow;
    // Ends the application.
    std::function<void()> exitApplication;
    // Goes to the route of this name.
    std::function<void(const QString&)> goNamed;
};

}  // namespace quillon
