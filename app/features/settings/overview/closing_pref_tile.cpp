/*
 * Shows the stored close action under a translated title and starts its picker on a tap. Language
 * and preference are watched separately, and both lead to one redraw that takes the current action
 * from the container. The tap handler sets no text itself; the subtitle is written only in that
 * redraw.
 */
#include "features/settings/overview/closing_pref_tile.hpp"

#include "core/preferences/general_preferences.hpp"
#include "core/widget/texts_watch.hpp"
#include "core/widget/widget_task.hpp"
#include "features/settings/notifier/settings_choices_controller.hpp"
#include "gen/translations.hpp"

namespace quillon {

ClosingPrefTile::ClosingPrefTile(Container& container, QWidget* parent)
    : PrefTile(QStringLiteral("closingPrefTile"), parent), m_watch(this, container) {
    setIcon(QStringLiteral(":/assets/images/icons/logout.svg"));
    connect(this, &PrefTile::tapped, this, &ClosingPrefTile::pick);
    followTexts(m_watch, [this](const Translations&) { redraw(); });
    m_watch.watch(Preferences::actionAtClosing().get(container), [this](auto&) { redraw(); });
}

void ClosingPrefTile::redraw() {
    Container* c = m_watch.container();
    if (!c) return;
    // The action is copied out first and captured by value, so the callback holds no reference
    // into this method.
    const ActionsAtClosing action = Preferences::actionAtClosing().get(*c).state();
    withTexts(m_watch, [this, action](const Translations& t) {
        setTitle(t.pages().settings().general().actionAtClosing());
        setSubtitle(present(action, t));
    });
}

void ClosingPrefTile::pick() {
    if (Container* c = m_watch.container()) runFor(this, c->get<SettingsChoicesController>().pickClosingAction());
}

}  // namespace quillon
