#pragma once

#include "core/state/holder.hpp"

namespace quillon {

// Whether any option setting is experimental. None is, so the notice about
// experimental features never opens.
class ExperimentalFeaturesNotifier : public Notifier<bool> {
public:
    explicit ExperimentalFeaturesNotifier(Container& c) : Notifier(c, false) {}

    QString describeState() const override { return QStringLiteral("false"); }
};

}  // namespace quillon
