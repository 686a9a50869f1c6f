/*
 * Shows the stored close action in the current language and starts its picker on a click. The
 * title and subtitle are written in one place, retranslate(), while the click handler only starts
 * the controller's task.
 */
#include "features/settings/widget/closing_pref_tile.hpp"

#include "core/preferences/general_preferences.hpp"
#include "core/widget/texts_watch.hpp"
#include "core/widget/widget_task.hpp"
#include "features/settings/notifier/settings_choices_controller.hpp"
#include "gen/translations.hpp"

namespace quillon {

ClosingPrefTile::ClosingPrefTile(const HolderWatch& holders, QWidget* parent)
    : PrefTile(QStringLiteral("closingPrefTile"), parent), m_watch(this, holders) {
    setIcon(QStringLiteral(":/assets/images/icons/logout.svg"));
    connect(this, &QAbstractButton::clicked, this, &ClosingPrefTile::pick);
    // The preference is passed along with the texts because the subtitle depends on both: it is
    // the action's name in the current language.
    followTexts(m_watch, [this](const Translations& t) { retranslate(t); },
                m_watch.keep(Preferences::actionAtClosing()));
}

void ClosingPrefTile::retranslate(const Translations& t) {
    // The callback captures the translations by reference, so it has to run before this method
    // returns.
    m_watch.act(Preferences::actionAtClosing(), [&](const auto& action) {
        setTitle(t.pages().settings().general().actionAtClosing());
        setSubtitle(present(action.state(), t));
    });
}

void ClosingPrefTile::pick() {
    m_watch.act<SettingsChoicesController>(
        [this](SettingsChoicesController& choices) { runFor(this, choices.pickClosingAction()); });
}

}  // namespace quillon
