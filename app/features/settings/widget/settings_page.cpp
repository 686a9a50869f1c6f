/*
 * Composes the settings screen from the about entry, a divider and the account tile, top to
 * bottom. Navigation is left to the callback given by the caller, while the account tile watches
 * its own holders.
 */
#include "features/settings/widget/settings_page.hpp"

#include "core/router/app_routes.hpp"
#include "core/widget/texts_watch.hpp"
#include "features/settings/widget/account_tile.hpp"
#include "features/settings/widget/settings_section.hpp"
#include "gen/translations.hpp"

#include <QBoxLayout>

namespace quillon {

SettingsPage::SettingsPage(const HolderWatch& holders, std::function<void(const QString&)> goNamed, QWidget* parent)
    : PageScaffold(QStringLiteral("settingsPage"), {}, parent), m_watch(this, holders) {
    m_about = new SettingsSection(QStringLiteral("aboutSection"), QStringLiteral(":/assets/images/icons/info.svg"),
                                  [goNamed = std::move(goNamed)] {
                                      // The callback is moved into the entry's handler and lives
                                      // with it. An empty one makes a click do nothing.
                                      if (goNamed) goNamed(route::about);
                                  });
    m_account = m_watch.make<AccountTile>();
    body()->addWidget(m_about);
    body()->addWidget(divider(this));
    body()->addWidget(m_account);
    body()->addStretch(1);
    followTexts(m_watch, [this](const Translations& t) {
        setTitle(t.pages().settings().title());
        // The account tile is not retitled here, since its texts are the same in every language.
        m_about->setTitle(t.pages().about().title());
    });
}

}  // namespace quillon
