#pragma once

#include <QCoroTask>

#include <utility>

namespace quillon {

// Lets one run of an asynchronous action be under way at a time. Relies on
// the UI loop: the flag is tested and set before the first wait.
class SingleCall {
public:
    bool running() const { return m_running; }

    // Gives the action's result, or `onBusy()`'s when a run is under way
    // (the action then does not run). Must outlive the run.
    template <class Action, class OnBusy>
    auto run(Action action, OnBusy onBusy) -> decltype(action()) {
        if (m_running) co_return onBusy();
        m_running = true;
        Release release{m_running};
        co_return co_await action();
    }

private:
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    };
    bool m_running = false;
};

}  // namespace quillon
