#include "features/profile/data/profile_parser.hpp"

#include "core/model/failure.hpp"

namespace quillon {

namespace {

void mergeInto(nlohmann::ordered_json& target, const nlohmann::ordered_json& patch) {
    for (const auto& [key, value] : patch.items()) {
        auto found = target.find(key);
        if (found != target.end() && found->is_object() && value.is_object())
            mergeInto(*found, value);
        else
            target[key] = value;
    }
}

}  // namespace

nlohmann::ordered_json& ProfileParser::applyProfileOverride(
    nlohmann::ordered_json& options, const std::optional<QString>& overrideText) {
    if (!overrideText || !overrideText->contains(QLatin1Char('{'))) return options;
    const auto patch = nlohmann::ordered_json::parse(overrideText->toStdString());
    if (!patch.is_object())
        throw FailureException(PlainError{QStringLiteral("profile override is not a JSON object")});
    if (!options.is_object())
        throw FailureException(PlainError{QStringLiteral("engine options are not a JSON object")});
    mergeInto(options, patch);
    return options;
}

}  // namespace quillon
