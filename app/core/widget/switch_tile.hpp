#pragma once

#include "core/widget/pref_tile.hpp"
#include "core/widget/toggle_switch.hpp"

namespace quillon {

// A tile whose trailing control is a switch: a tap anywhere on the row asks
// for the other position, as a click on the switch does. The owner sets
// the position it shows.
class SwitchTile : public PrefTile {
    Q_OBJECT

public:
    explicit SwitchTile(const QString& objectName, QWidget* parent = nullptr);

    ToggleSwitch* toggle() const { return m_switch; }
    void setOn(bool on) { m_switch->setChecked(on); }
    bool isOn() const { return m_switch->isChecked(); }

Q_SIGNALS:
    void switchRequested(bool on);

private:
    ToggleSwitch* m_switch;
};

}  // namespace quillon
