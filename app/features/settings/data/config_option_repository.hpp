#pragma once

#include "core/state/holder.hpp"
#include "singbox/model/config_option_failure.hpp"
#include "singbox/model/singbox_config_option.hpp"

#include <expected>
#include <optional>

namespace quillon {

// Hands out the engine options document, with a profile's override merged in.
// Needs the settings store open.
class ConfigOptionRepository : public Holder {
public:
    explicit ConfigOptionRepository(Container& c);

    // The current document, read without watching.
    SingboxConfigOption currentOptions() const;

    // The current document with `overrideText` merged in; the stored settings
    // do not change. Never throws: any error becomes an unexpected failure.
    std::expected<SingboxConfigOption, ConfigOptionFailure> fullOptionsOverrided(
        const std::optional<QString>& overrideText) const;
};

}  // namespace quillon
