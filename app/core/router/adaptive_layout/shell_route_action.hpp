#pragma once

#include <QString>

namespace quillon {

// One navigation destination of the shell: its icon (a resource path) and
// its title.
struct ShellRouteAction {
    QString icon;
    QString title;
};

}  // namespace quillon
