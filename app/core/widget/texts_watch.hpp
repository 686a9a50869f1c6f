#pragma once

#include "core/localization/translations_notifier.hpp"
#include "core/widget/holder_watch.hpp"

#include <QPointer>

#include <functional>
#include <memory>
#include <utility>

namespace quillon {

class Translations;

// The view kit's one way to its texts: hands the current catalogue to
// `retranslate` once it is loaded and again whenever the language changes,
// through the view's watch. Texts that also show the state of other holders
// name them in `also`: a change of one draws them again too. The returned
// call draws them again now, for a change of the view's own (its palette,
// its focus). While a new catalogue loads the view keeps the texts it has.
template <class F, class... Also>
std::function<void()> followTexts(HolderWatch& watch, F retranslate, Also&... also) {
    auto draw = [retranslate = std::make_shared<F>(std::move(retranslate))](TranslationsNotifier& catalogue) {
        const auto& state = catalogue.state();
        if (state.hasValue() && state.value()) (*retranslate)(*state.value());
    };
    auto& catalogue = watch.watchAll([draw](TranslationsNotifier& c, Also&...) { draw(c); },
                                     [](Container& c) -> TranslationsNotifier& { return c.get<TranslationsNotifier>(); },
                                     also...);
    return [draw, catalogue = QPointer<TranslationsNotifier>(&catalogue)] {
        if (catalogue) draw(*catalogue);
    };
}

// The catalogue now, or null while it loads or once the container is gone:
// only for a text said once (a toast, a picker's rows), never to draw a view.
inline std::shared_ptr<const Translations> currentTexts(const HolderWatch& watch) {
    std::shared_ptr<const Translations> texts;
    watch.act<TranslationsNotifier>([&](TranslationsNotifier& catalogue) {
        if (catalogue.state().hasValue()) texts = catalogue.state().value();
    });
    return texts;
}

}  // namespace quillon
