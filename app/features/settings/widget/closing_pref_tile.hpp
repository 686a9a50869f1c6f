#pragma once

#include "core/widget/holder_watch.hpp"
#include "core/widget/pref_tile.hpp"

namespace quillon {

class Translations;

// What the window's close button does: shows "action_at_close"; a tap opens
// the close-action picker and stores what it returns.
class ClosingPrefTile : public PrefTile {
    Q_OBJECT

public:
    explicit ClosingPrefTile(const HolderWatch& holders, QWidget* parent = nullptr);

private:
    void retranslate(const Translations& t);
    void pick();

    HolderWatch m_watch;
};

}  // namespace quillon
