#pragma once

#include <QString>

namespace quillon {

class Container;

// The working directory of AppDirectories, for holders made once start-up
// has loaded the directories; throws std::logic_error before that.
QString loadedWorkingDir(Container& c);

}  // namespace quillon
