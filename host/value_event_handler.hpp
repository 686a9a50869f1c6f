#pragma once

#include "observable.hpp"

#include "ui_engine/event_channel.hpp"
#include "ui_engine/plugin_registry.hpp"

namespace quillon {

// Sends an observable value of the tunnel manager as JSON events: on listen
// the current value at once, then every assignment, until cancel. A new
// listen replaces the earlier subscription, so only the newest sink hears.
template <class T>
class ValueEventHandler : public platform::StreamHandler {
public:
    using Encode = QVariantMap (*)(const T& value);

    ValueEventHandler(Observable<T>& source, Encode encode) : m_source(source), m_encode(encode) {}

    std::optional<platform::MethodError> onListen(const QVariant&,
                                                  platform::EventSink sink) override {
        m_cancellable = m_source.subscribe(
            [sink, encode = m_encode](const T& value) { sink.success(encode(value)); });
        return std::nullopt;
    }

    std::optional<platform::MethodError> onCancel(const QVariant&) override {
        m_cancellable.reset();
        return std::nullopt;
    }

protected:
    // Creates the handler's channel on the registrar's messenger; the
    // registrar keeps both for the life of the engine.
    static void registerHandler(platform::PluginRegistrar& registrar, const QString& name,
                                std::shared_ptr<ValueEventHandler> handler) {
        auto channel = std::make_shared<platform::EventChannel>(registrar.messenger(), name);
        channel->setStreamHandler(handler);
        registrar.keep(channel);
        registrar.keep(std::move(handler));
    }

private:
    Observable<T>& m_source;
    Encode m_encode;
    typename Observable<T>::Subscription m_cancellable;
};

}  // namespace quillon
