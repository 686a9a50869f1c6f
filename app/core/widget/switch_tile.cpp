/*
 * Routes a press on the tile through its switch, so both ways of asking end in the same
 * `switchRequested` signal.
 */
#include "core/widget/switch_tile.hpp"

namespace quillon {

SwitchTile::SwitchTile(const QString& objectName, QWidget* parent) : PrefTile(objectName, parent) {
    m_switch = new ToggleSwitch(objectName + QStringLiteral("Switch"), this);
    setTrailing(m_switch);
    connect(m_switch, &ToggleSwitch::switchRequested, this, &SwitchTile::switchRequested);
    connect(this, &QAbstractButton::clicked, m_switch, &QAbstractButton::click);
}

}  // namespace quillon
