#pragma once

#include "core/app_info/app_info_entity.hpp"
#include "core/widget/holder_watch.hpp"
#include "core/widget/page_scaffold.hpp"
#include "features/app_update/model/app_update_state.hpp"

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QStackedWidget;

namespace quillon {

class IconButton;
class PrefTile;
class Translations;

// The about screen: name and version, the update check, the application
// information for the clipboard, and the links to the web site and its
// legal pages.
class AboutPage : public PageScaffold {
    Q_OBJECT

public:
    static constexpr int kLogoSide = 64;

    // `back` empty: no back button.
    explicit AboutPage(const HolderWatch& holders, std::function<void()> back = {}, QWidget* parent = nullptr);

    QAction* addToClipboardAction() const { return m_addToClipboard; }

private:
    void retranslate(const Translations& t);
    // The app's information once it is known.
    std::optional<AppInfoEntity> appInfo() const;
    void react(const AppUpdateState& state);
    void copyAppInfo();
    void checkForUpdate();
    PrefTile* addLink(const QString& objectName, const QUrl& page);

    IconButton* m_menuButton;
    QAction* m_addToClipboard;
    QLabel* m_appTitle;
    QLabel* m_version;
    QWidget* m_updateSection;
    PrefTile* m_update;
    QStackedWidget* m_updateEnd;
    PrefTile* m_terms;
    PrefTile* m_privacy;
    // The state the reaction saw last: only changes count.
    std::optional<AppUpdateState> m_seen;
    HolderWatch m_watch;
};

}  // namespace quillon
