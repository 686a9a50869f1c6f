/*
 * Guards and replaces the pair of engine clients; each getter throws while its own client is
 * unset.
 */
#include "pelmarkcore/core_interface/core_interface.hpp"

#include <stdexcept>

namespace quillon {

std::shared_ptr<CoreApi> CoreInterface::fgClient() const {
    if (!m_fgClient) throw std::logic_error("the engine's foreground client is not set up");
    return m_fgClient;
}

std::shared_ptr<CoreApi> CoreInterface::bgClient() const {
    if (!m_bgClient) throw std::logic_error("the engine's background client is not set up");
    return m_bgClient;
}

void CoreInterface::setClients(std::shared_ptr<CoreApi> fg, std::shared_ptr<CoreApi> bg) {
    // A caller still holding an earlier client keeps it alive through its own shared_ptr.
    m_fgClient = std::move(fg);
    m_bgClient = std::move(bg);
}

}  // namespace quillon
