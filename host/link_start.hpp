#pragma once

#include <optional>

namespace quillon {

// A start by a link never keeps its caller waiting: an opener (xdg-open in
// its generic mode) waits for the program it started, with the link, tokens
// and all, on its own command line for as long as it waits. Such a start
// forks before anything else runs; the child, in a session of its own, goes
// on as the program would, and the started process ends as soon as the
// child has handed the link over or has become the running instance.
class LinkStart {
public:
    // Called first in main, while the process has one thread. Without a link
    // argument, or when no child can be made, nothing happens and the start
    // goes on in this process. Else, in the started process: the exit code to
    // end with, once the child has claimed (the child's own code when it
    // ended); in the child: none.
    static std::optional<int> detach(int argc, char** argv);

    // The child became the running instance: the started process ends with
    // 0, and the instance lets go of the caller's terminal and pipes, which
    // the caller may close once it is done.
    static void becameInstance();
};

}  // namespace quillon
