#pragma once

#include <QCoroTask>

namespace quillon {

// Lets a task run on with nobody waiting for it. An error it ends with goes
// to the hook for errors nobody caught instead of being lost.
void detach(QCoro::Task<> task);

}  // namespace quillon
