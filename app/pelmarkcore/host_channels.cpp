#include "pelmarkcore/host_channels.hpp"

#include <stdexcept>

namespace quillon {

const std::shared_ptr<platform::BinaryMessenger>& HostChannels::messenger() const {
    if (!m_messenger) throw std::logic_error("the host's channels are not connected");
    return m_messenger;
}

platform::MethodChannel HostChannels::methods() const {
    return platform::MethodChannel(messenger(), QString::fromLatin1(kMethodChannel));
}

platform::EventChannel HostChannels::status() const {
    return platform::EventChannel(messenger(), QString::fromLatin1(kStatusChannel));
}

}  // namespace quillon
