#pragma once

#include "core/widget/holder_watch.hpp"
#include "core/widget/page_scaffold.hpp"

#include <functional>

namespace quillon {

class AccountTile;
class SettingsSection;

// The settings screen: the entry to the about screen and the account tile.
class SettingsPage : public PageScaffold {
    Q_OBJECT

public:
    // `goNamed` goes to a route by its name ("about").
    SettingsPage(const HolderWatch& holders, std::function<void(const QString&)> goNamed,
                 QWidget* parent = nullptr);

private:
    SettingsSection* m_about;
    AccountTile* m_account;
    HolderWatch m_watch;
};

}  // namespace quillon
