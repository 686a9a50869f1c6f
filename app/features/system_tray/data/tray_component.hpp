#pragma once

#include <QObject>
#include <QString>

#include <vector>

namespace quillon {

// One entry of the tray menu; a separator has no key and no label.
struct TrayMenuItem {
    QString key;
    QString label;
    bool enabled = true;
    bool separator = false;
    bool operator==(const TrayMenuItem&) const = default;
};

// The icon in the desktop's status area with its menu.
class TrayComponent : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether the desktop has a tray host to show the icon in.
    virtual bool available() const = 0;
    // Each throws when there is no tray host.
    virtual void setIcon(const QString& assetPath) = 0;
    virtual void setToolTip(const QString& text) = 0;
    virtual void setMenu(const std::vector<TrayMenuItem>& items) = 0;
    virtual void popUpMenu() = 0;
    // Takes the icon away for good.
    virtual void destroy() = 0;

Q_SIGNALS:
    // The icon was clicked with the left (primary) button.
    void iconPressed();
    void iconRightPressed();
    // A menu item was chosen; `key` names it.
    void menuItemClicked(const QString& key);
};

}  // namespace quillon
