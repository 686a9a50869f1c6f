#include "features/settings/overview/closing_pref_tile.hpp"

#include "core/preferences/general_preferences.hpp"
#include "core/widget/texts_watch.hpp"
#include "core/widget/widget_task.hpp"
#include "features/common/notifier/dialog_notifier.hpp"
#include "gen/translations.hpp"

namespace quillon {

namespace {

QCoro::Task<> pickClosingAction(Container& c) {
    const ActionsAtClosing current = Preferences::actionAtClosing().get(c).state();
    const auto chosen = co_await c.get<DialogNotifier>().showActionAtClosing(current);
    if (chosen) co_await Preferences::actionAtClosing().get(c).update(*chosen);
}

}  // namespace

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
    const ActionsAtClosing action = Preferences::actionAtClosing().get(*c).state();
    withTexts(m_watch, [this, action](const Translations& t) {
        setTitle(t.pages().settings().general().actionAtClosing());
        setSubtitle(present(action, t));
    });
}

void ClosingPrefTile::pick() {
    if (Container* c = m_watch.container()) runFor(this, pickClosingAction(*c));
}

}  // namespace quillon
