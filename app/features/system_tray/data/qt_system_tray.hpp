#pragma once

#include "features/system_tray/data/tray_component.hpp"
#include "features/system_tray/model/tray_click_policy.hpp"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

#include <memory>

namespace quillon {

// The tray over QSystemTrayIcon. The icon and its menu are made at the first
// call that needs them, not at start-up, where they would delay the window.
// The menu's entries are made together with it (an empty menu never reports
// that it is about to show on Linux), and only relabelled afterwards; the
// icon shows from the first icon set.
class QtSystemTray : public TrayComponent {
    Q_OBJECT

public:
    explicit QtSystemTray(QObject* parent = nullptr);
    ~QtSystemTray() override;

    bool available() const override;
    void setIcon(const QString& assetPath) override;
    void setToolTip(const QString& text) override;
    void setMenu(const std::vector<TrayMenuItem>& items) override;
    // The desktop opens the context menu itself on a right click.
    void popUpMenu() override {}
    void destroy() override;

private:
    void requireHost() const;
    QSystemTrayIcon& icon();
    void activated(QSystemTrayIcon::ActivationReason reason);

    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    // Entries in menu order, with the keys they stand for.
    std::vector<std::pair<QAction*, QString>> m_entries;
    TrayClickPolicy m_clicks;
    bool m_destroyed = false;
};

}  // namespace quillon
