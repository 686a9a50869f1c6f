/*
 * Stands in for the desktop tray in tests: the setters check for a host before they record a
 * value, and the signal helpers play the user's clicks, so both directions run without a desktop.
 */
#pragma once

#include "core/model/failure.hpp"
#include "features/system_tray/data/tray_component.hpp"

namespace quillon::test {

// A tray that keeps what it was given; without a host it refuses as the
// real one does.
class FakeTrayComponent : public TrayComponent {
public:
    // Stays false after destroy() even while host is true, so later setters throw.
    bool available() const override { return host && !destroyed; }
    void setIcon(const QString& path) override {
        require();
        icon = path;
    }
    void setToolTip(const QString& text) override {
        require();
        toolTip = text;
    }
    void setMenu(const std::vector<TrayMenuItem>& items) override {
        require();
        menu = items;
        // Counts calls, not differences, so a repeated identical menu still shows.
        ++menuSets;
    }
    void popUpMenu() override { ++popUps; }
    void destroy() override { destroyed = true; }

    void press() { Q_EMIT iconPressed(); }
    void rightPress() { Q_EMIT iconRightPressed(); }
    void choose(const QString& key) { Q_EMIT menuItemClicked(key); }

    bool host = true;
    bool destroyed = false;
    QString icon;
    QString toolTip;
    std::vector<TrayMenuItem> menu;
    int popUps = 0;
    int menuSets = 0;

private:
    void require() const {
        if (!available()) throw FailureException(PlainError{QStringLiteral("no system tray")});
    }
};

}  // namespace quillon::test
