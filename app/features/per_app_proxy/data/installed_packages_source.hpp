#pragma once

#include "core/state/holder.hpp"

#include <QSet>

namespace quillon {

// The identifiers of the applications installed on the device, system
// applications included. This platform has no source for them: the request
// fails, and the per-application proxy data stays idle.
class InstalledPackagesSource : public Holder {
public:
    using Holder::Holder;

    virtual FallibleFlow<QSet<QString>> installedPackages();
};

}  // namespace quillon
