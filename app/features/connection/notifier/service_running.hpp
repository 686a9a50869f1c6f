#pragma once

#include "core/state/holder.hpp"

namespace quillon {

// True exactly while the connection is up; false when the connection state
// failed. Watchers are told only when the answer changes. Tests may put a
// subclass with its own build in its place.
class ServiceRunning : public AsyncNotifier<bool> {
public:
    explicit ServiceRunning(Container& c) : AsyncNotifier(c) {}

    QString describeState() const override {
        if (!state().hasValue()) return state().isLoading() ? "loading" : "false";
        return state().value() ? "true" : "false";
    }

protected:
    // Waits for the first status of the connection state, then follows it.
    FallibleFlow<bool> build() override;

private:
    void follow();

    bool m_following = false;
};

ServiceRunning& serviceRunningProvider(Container& c);

}  // namespace quillon
