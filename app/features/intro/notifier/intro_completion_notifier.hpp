#pragma once

#include "core/state/holder.hpp"

#include <QCoroTask>

namespace quillon {

// The intro screen's Start: crash reports the user turned off are switched
// off again, then the intro is marked completed. The state is whether a
// completion runs; it stays set once the intro is completed, as the router
// leaves the screen then. A failed completion clears it and shows an error
// toast. Released with the screen.
class IntroCompletionNotifier : public Notifier<bool> {
    Q_OBJECT

public:
    explicit IntroCompletionNotifier(Container& c) : Notifier(c, false) {}

    bool starting() const { return state(); }
    // Dropped while a completion runs.
    void start();

    QString describeState() const override {
        return starting() ? QStringLiteral("starting") : QStringLiteral("idle");
    }

protected:
    void created() override;

private:
    Flow<> complete();
};

}  // namespace quillon
