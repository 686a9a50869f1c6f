#pragma once

#include "core/state/holder.hpp"

#include <memory>

namespace quillon {

class Translations;

// The catalogue of the chosen locale, built again whenever the choice changes.
class TranslationsNotifier : public AsyncNotifier<std::shared_ptr<const Translations>> {
public:
    explicit TranslationsNotifier(Container& c);

    QString describeState() const override;

protected:
    FallibleFlow<std::shared_ptr<const Translations>> build() override;
};

}  // namespace quillon
