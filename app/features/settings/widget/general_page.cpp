/*
 * Lays out the general settings in one column: three self-contained tiles for language, theme and
 * close action, and two switches that the page drives itself. For the switches, requests go out to
 * the holders and the position comes back through the watches in the constructor. The request
 * handlers therefore never set a position themselves.
 */
#include "features/settings/widget/general_page.hpp"

#include "core/preferences/general_preferences.hpp"
#include "core/widget/switch_tile.hpp"
#include "core/widget/texts_watch.hpp"
#include "core/widget/widget_task.hpp"
#include "features/auto_start/notifier/auto_start_notifier.hpp"
#include "features/settings/widget/closing_pref_tile.hpp"
#include "features/settings/widget/locale_pref_tile.hpp"
#include "features/settings/widget/theme_mode_pref_tile.hpp"
#include "gen/translations.hpp"

#include <QBoxLayout>

namespace quillon {

GeneralPage::GeneralPage(const HolderWatch& holders, std::function<void()> back, QWidget* parent)
    : PageScaffold(QStringLiteral("generalPage"), std::move(back), parent), m_watch(this, holders) {
    // Both switches must exist before the texts and the watches are set up below, since those
    // callbacks use the two pointers unchecked.
    m_autoStart = new SwitchTile(QStringLiteral("autoStartTile"));
    m_autoStart->setIcon(QStringLiteral(":/assets/images/icons/autostart.svg"));
    m_silentStart = new SwitchTile(QStringLiteral("silentStartTile"));
    m_silentStart->setIcon(QStringLiteral(":/assets/images/icons/visibility_off.svg"));
    connect(m_autoStart, &SwitchTile::switchRequested, this, &GeneralPage::switchAutoStart);
    connect(m_silentStart, &SwitchTile::switchRequested, this, &GeneralPage::switchSilentStart);
    // Rows appear in the order they are added, so moving a line here moves the row on screen.
    body()->addWidget(m_watch.make<LocalePrefTile>());
    body()->addWidget(m_watch.make<ThemeModePrefTile>());
    body()->addWidget(m_watch.make<ClosingPrefTile>());
    body()->addWidget(m_autoStart);
    body()->addWidget(m_silentStart);
    // The stretch takes the height left over and keeps the rows together at the top.
    body()->addStretch(1);
    followTexts(m_watch, [this](const Translations& t) {
        const auto& general = t.pages().settings().general();
        setTitle(general.title());
        m_autoStart->setTitle(general.autoStart());
        m_silentStart->setTitle(general.silentStart());
    });
    // Until the system's answer is known the switch shows off.
    m_watch.watch<AutoStartNotifier>([this](AutoStartNotifier& autoStart) {
        m_autoStart->setOn(autoStart.state().hasValue() && autoStart.state().value());
    });
    // Unlike launch at login, this preference has a plain value at once, so there is no unknown
    // state to show as off.
    m_watch.watch(Preferences::silentStart(), [this](auto& silent) { m_silentStart->setOn(silent.state()); });
}

void GeneralPage::switchAutoStart(bool on) {
    // A failed switch goes to the hook for uncaught errors; the switch keeps
    // showing what the system says.
    m_watch.act<AutoStartNotifier>([this, on](AutoStartNotifier& autoStart) {
        runFor(this, on ? autoStart.enable() : autoStart.disable());
    });
}

void GeneralPage::switchSilentStart(bool on) {
    // Only the requested value is passed on; the switch is set from the preference's state by the
    // watch in the constructor.
    m_watch.act(Preferences::silentStart(), [this, on](auto& silent) { runFor(this, silent.update(on)); });
}

}  // namespace quillon
