#pragma once

#include "core/widget/holder_watch.hpp"
#include "core/widget/pref_tile.hpp"

namespace quillon {

// Sign-out, in the error colour, with the account's e-mail and the
// subscription's end date under it; a tap asks first and signs out only on
// a yes.
class AccountTile : public PrefTile {
    Q_OBJECT

public:
    explicit AccountTile(const HolderWatch& holders, QWidget* parent = nullptr);

private:
    void signOut();

    HolderWatch m_watch;
};

}  // namespace quillon
