/*
 * Builds channel objects on demand over one shared messenger and turns a host reply into a value
 * or an exception. The accessors go through messenger(), so its check comes before a channel
 * exists. invoke() awaits one reply and sorts it: error, unknown method, then value.
 */
#include "pelmarkcore/host_channels.hpp"

#include "pelmarkcore/host_call_error.hpp"

#include <stdexcept>

namespace quillon {

const std::shared_ptr<platform::BinaryMessenger>& HostChannels::messenger() const {
    if (!m_messenger) throw std::logic_error("the host's channels are not connected");
    return m_messenger;
}

platform::MethodChannel HostChannels::methods() const {
    return platform::MethodChannel(messenger(), QString::fromLatin1(kMethodChannel));
}

platform::MethodChannel HostChannels::methodChannel(const QString& name) const {
    return platform::MethodChannel(messenger(), name);
}

platform::EventChannel HostChannels::status() const {
    return platform::EventChannel(messenger(), QString::fromLatin1(kStatusChannel));
}

// The parameters are taken by value, so they live in the coroutine's frame and still exist after
// the wait for the host.
Flow<QVariant> HostChannels::invoke(QString method, QVariant arguments) const {
    const platform::MethodChannel channel = methods();
    auto call = channel.call(method, arguments);
    const platform::MethodResponse response = co_await std::move(call);
    if (response.isError())
        throw FailureException(HostCallError{response.error().code, response.error().message});
    if (response.isNotImplemented())
        throw FailureException(PlainError{QStringLiteral("No implementation found for method %1 on "
                                                         "channel %2")
                                              .arg(method, channel.name())});
    co_return response.value();
}

}  // namespace quillon
