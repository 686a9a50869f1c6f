/*
 * Measures from the last accepted click: at 400 ms, clicks at 0, 300 and 450 give accept, drop,
 * accept.
 */
#include "features/system_tray/model/tray_click_policy.hpp"

namespace quillon {

bool TrayClickPolicy::acceptClick(Activation activation, TimePoint at) {
    if (activation != Activation::click) return false;
    if (m_lastClick && at - *m_lastClick < m_interval) return false;
    m_lastClick = at;
    return true;
}

}  // namespace quillon
