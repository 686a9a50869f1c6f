#pragma once

#include "core/widget/holder_watch.hpp"
#include "features/app/widget/layer_wrapper.hpp"

namespace quillon {

// The connection layer of the root view: from its first frame on it keeps
// the connection state (which follows the engine and the active profile)
// and the option-change watcher (which applies an option changed while
// connected) alive. Shows its child unchanged.
class ConnectionWrapper : public LayerWrapper {
public:
    ConnectionWrapper(const HolderWatch& holders, QWidget* child, QWidget* parent = nullptr);

private:
    HolderWatch m_watch;
};

}  // namespace quillon
