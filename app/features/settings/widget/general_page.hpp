#pragma once

#include "core/widget/holder_watch.hpp"
#include "core/widget/page_scaffold.hpp"

#include <functional>

namespace quillon {

class SwitchTile;

// The general settings: language, theme mode, close action, launch at
// login and silent start.
class GeneralPage : public PageScaffold {
    Q_OBJECT

public:
    // `back` empty: no back button.
    explicit GeneralPage(const HolderWatch& holders, std::function<void()> back = {}, QWidget* parent = nullptr);

private:
    void switchAutoStart(bool on);
    void switchSilentStart(bool on);

    SwitchTile* m_autoStart;
    SwitchTile* m_silentStart;
    HolderWatch m_watch;
};

}  // namespace quillon
