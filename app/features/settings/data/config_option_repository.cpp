/*
 * Reads the current engine options and merges a profile's override into a copy of them. The merge
 * works on JSON: the options are written out, changed in place and read back into the option type.
 */
#include "features/settings/data/config_option_repository.hpp"

#include "core/preferences/preferences_store.hpp"
#include "features/profile/data/profile_parser.hpp"
#include "features/settings/data/config_options.hpp"
#include "features/settings/notifier/singbox_config_options_notifier.hpp"

namespace quillon {

ConfigOptionRepository::ConfigOptionRepository(Container& c) : Holder(c) {
    (void)c.get<PreferencesStore>().sharedStore();  // throws while the store is not open
}

SingboxConfigOption ConfigOptionRepository::currentOptions() const {
    return ConfigOptions::singboxConfigOptions(container()).state();
}

std::expected<SingboxConfigOption, ConfigOptionFailure>
ConfigOptionRepository::fullOptionsOverrided(const std::optional<QString>& overrideText) const {
    // Writing, merging and reading back all sit inside the try, so an error in any step is
    // returned as a failure value.
    try {
        auto json = currentOptions().toJson();
        ProfileParser::applyProfileOverride(json, overrideText);
        return SingboxConfigOption::fromJson(json);
    } catch (...) {
        auto [error, stackTrace] = currentFailure();
        return std::unexpected(ConfigOptionFailure::unexpected(std::move(error), stackTrace));
    }
}

}  // namespace quillon
