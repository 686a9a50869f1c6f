#include "features/app/widget/connection_wrapper.hpp"

#include "features/connection/notifier/connection_notifier.hpp"
#include "features/settings/notifier/config_option_notifier.hpp"

namespace quillon {

ConnectionWrapper::ConnectionWrapper(Container& container, QWidget* child, QWidget* parent)
    : LayerWrapper(QStringLiteral("connectionWrapper"), child, parent), m_watch(this, container) {
    m_watch.keep(connectionNotifierProvider(container));
    m_watch.keep(configOptionNotifierProvider(container));
}

}  // namespace quillon
