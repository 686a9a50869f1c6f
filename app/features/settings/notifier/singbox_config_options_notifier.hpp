#pragma once

#include "core/state/holder.hpp"
#include "singbox/model/singbox_config_option.hpp"

namespace quillon {

// The engine options document of the current option settings. Watches every
// option setting but the service mode and assembles the document again when
// one of them changes.
class SingboxConfigOptionsNotifier : public Notifier<SingboxConfigOption> {
public:
    explicit SingboxConfigOptionsNotifier(Container& c);

    QString describeState() const override { return state().toString(); }

protected:
    void rebuild() override;

private:
    SingboxConfigOption assemble();
};

}  // namespace quillon
