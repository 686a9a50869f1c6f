#pragma once

#include "core/widget/holder_watch.hpp"
#include "core/widget/pref_tile.hpp"

namespace quillon {

// The language: shows the chosen locale's name; a tap opens the picker of
// the eleven locales, whose reset chooses English.
class LocalePrefTile : public PrefTile {
    Q_OBJECT

public:
    explicit LocalePrefTile(const HolderWatch& holders, QWidget* parent = nullptr);

private:
    void pick();

    HolderWatch m_watch;
};

}  // namespace quillon
