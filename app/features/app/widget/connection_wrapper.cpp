/*
 * Holds both notifiers through the layer's own watch without reacting to their changes; the child
 * goes straight to the base class, which lays it out.
 */
#include "features/app/widget/connection_wrapper.hpp"

#include "features/connection/notifier/connection_notifier.hpp"
#include "features/settings/notifier/config_option_notifier.hpp"

namespace quillon {

ConnectionWrapper::ConnectionWrapper(const HolderWatch& holders, QWidget* child, QWidget* parent)
    : LayerWrapper(QStringLiteral("connectionWrapper"), child, parent), m_watch(this, holders) {
    m_watch.keep(connectionNotifierProvider);
    m_watch.keep(configOptionNotifierProvider);
}

}  // namespace quillon
