#pragma once

namespace quillon {

// How the window system tells a held key. An X server repeats a held key as
// a release and a press each time, which the toolkit tells from a real
// release only by guessing; asked, it sends presses alone until the one
// release that ends the hold, so no repeat can pass for the key let go.
class HeldKeys {
public:
    // Asks the application's X server, once the application exists; true
    // when it agreed, false on any other window system too.
    static bool askForPressesAndOneRelease();
};

}  // namespace quillon
