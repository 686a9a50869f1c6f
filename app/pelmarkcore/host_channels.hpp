#pragma once

#include "core/state/holder.hpp"

#include "ui_engine/binary_messenger.hpp"
#include "ui_engine/event_channel.hpp"
#include "ui_engine/method_channel.hpp"

#include <memory>

namespace quillon {

// The library's ends of the host program's channels. The composition root
// puts the engine's messenger here; without one every use throws
// std::logic_error.
class HostChannels : public Holder {
public:
    static constexpr char kMethodChannel[] = "com.pelmark.app/method";
    static constexpr char kStatusChannel[] = "com.pelmark.app/service.status";

    explicit HostChannels(Container& c) : Holder(c) {}
    HostChannels(Container& c, std::shared_ptr<platform::BinaryMessenger> messenger)
        : Holder(c), m_messenger(std::move(messenger)) {}

    bool connected() const { return m_messenger != nullptr; }

    // Calls to and from the host: start, stop, the extension check, and the
    // host's approval notice.
    platform::MethodChannel methods() const;
    // The tunnel status events.
    platform::EventChannel status() const;
    // Another of the host's method channels (launch at login).
    platform::MethodChannel methodChannel(const QString& name) const;

    // Calls `method` on the method channel and gives the host's answer. An
    // error answer throws FailureException with a HostCallError; a method the
    // host does not know throws it with a PlainError.
    Flow<QVariant> invoke(QString method, QVariant arguments = {}) const;

private:
    const std::shared_ptr<platform::BinaryMessenger>& messenger() const;

    std::shared_ptr<platform::BinaryMessenger> m_messenger;
};

}  // namespace quillon
