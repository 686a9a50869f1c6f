#pragma once

#include "core/state/holder.hpp"

namespace quillon {

// True exactly while the connection is up; false when the connection state
// failed. The connection state supplies its build; watchers are told only
// when the answer changes.
class ServiceRunning : public AsyncNotifier<bool> {
public:
    QString describeState() const override {
        if (!state().hasValue()) return state().isLoading() ? "loading" : "false";
        return state().value() ? "true" : "false";
    }

protected:
    using AsyncNotifier::AsyncNotifier;
};

}  // namespace quillon
