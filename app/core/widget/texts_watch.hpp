#pragma once

#include "core/localization/translations_notifier.hpp"
#include "core/widget/holder_watch.hpp"

#include <memory>
#include <utility>

namespace quillon {

class Translations;

// The view kit's one way to its texts: hands the current catalogue to
// `retranslate` once it is loaded and again whenever the language changes,
// through the view's watch. While a new catalogue loads the view keeps the
// texts it has.
template <class F>
void followTexts(HolderWatch& watch, F retranslate) {
    watch.watchValue<TranslationsNotifier>(
        [retranslate = std::move(retranslate)](const std::shared_ptr<const Translations>& t) mutable {
            if (t) retranslate(*t);
        });
}

// The catalogue now, for a view that draws texts outside its `retranslate`;
// null while it loads or once the container is gone. Not to be kept.
inline std::shared_ptr<const Translations> currentTexts(const HolderWatch& watch) {
    Container* c = watch.container();
    if (!c) return nullptr;
    const auto& state = c->get<TranslationsNotifier>().state();
    return state.hasValue() ? state.value() : nullptr;
}

}  // namespace quillon
