#pragma once

#include "core/state/holder.hpp"

namespace quillon {

// The debug flag: the stored "debug_mode", by default true in a development
// build. Read again whenever the store accessor changes.
class DebugModeNotifier : public Notifier<bool> {
public:
    explicit DebugModeNotifier(Container& c);

    QString describeState() const override;

protected:
    void rebuild() override;

private:
    bool build();
};

}  // namespace quillon
