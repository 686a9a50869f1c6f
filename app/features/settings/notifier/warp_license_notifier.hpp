#pragma once

#include "core/state/holder.hpp"

#include <QCoroTask>

namespace quillon {

// The user's consent to the WARP service's terms, kept as
// "warp-consent-given". Released when nothing uses it; each new instance
// reads the setting again. Once given, nothing takes it back.
class WarpLicenseNotifier : public Notifier<bool> {
public:
    static const QString kConsentKey;

    explicit WarpLicenseNotifier(Container& c);

    // Stores the consent, then generates the WARP accounts. Completes when
    // both are done; a failed generation does not fail it.
    Flow<> agree();

    QString describeState() const override { return state() ? "true" : "false"; }

protected:
    void created() override;
};

}  // namespace quillon
