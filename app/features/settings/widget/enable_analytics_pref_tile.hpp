#pragma once

#include "core/widget/holder_watch.hpp"
#include "core/widget/switch_tile.hpp"

namespace quillon {

// The crash-report switch: shows whether reports are allowed; a change
// switches reporting to the other side of what it is now.
class EnableAnalyticsPrefTile : public SwitchTile {
    Q_OBJECT

public:
    explicit EnableAnalyticsPrefTile(const HolderWatch& holders, QWidget* parent = nullptr);

private:
    void flip();

    HolderWatch m_watch;
};

}  // namespace quillon
