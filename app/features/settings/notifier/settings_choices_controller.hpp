#pragma once

#include "core/state/holder.hpp"

#include <QCoroTask>

#include <memory>

namespace quillon {

class Translations;

// The settings screens' choices made in a dialog: the theme mode, the
// language, the close action and signing out. Each asks, then stores what
// was chosen; once the holder is gone (the root view went while the dialog
// waited) the answer is dropped.
class SettingsChoicesController : public Holder {
    Q_OBJECT

public:
    explicit SettingsChoicesController(Container& c) : Holder(c) {}

    // The picker of the four modes, titled `title`; its reset chooses the
    // system's.
    Flow<> pickThemeMode(QString title, std::shared_ptr<const Translations> texts);
    // The picker of the eleven locales; its reset chooses English.
    Flow<> pickLocale(QString title);
    Flow<> pickClosingAction();
    // Signs out only when the question is answered OK.
    Flow<> confirmAndSignOut();
};

}  // namespace quillon
