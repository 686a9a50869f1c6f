/*
 * Joins one plugin object to a method channel, which answers with the launch link, and an event
 * channel, which streams the links given to deliver. The sink kept between listen and cancel
 * decides whether a link is sent or queued.
 */
#include "deep_links/deep_links_plugin.hpp"

#include "ui_engine/method_channel.hpp"

namespace quillon::platform {

void DeepLinksPlugin::registerWith(PluginRegistrar& registrar) {
    auto methods = std::make_shared<MethodChannel>(registrar.messenger(), methodChannel());
    // shared_from_this needs the plugin to be held by a shared_ptr already.
    registrar.addMethodCallDelegate(shared_from_this(), *methods);
    registrar.keep(methods);
    auto events = std::make_shared<EventChannel>(registrar.messenger(), eventChannel());
    events->setStreamHandler(shared_from_this());
    registrar.keep(events);
}

void DeepLinksPlugin::deliver(const QString& link) {
    if (m_sink && m_sink->isActive())
        m_sink->success(link);
    else
        m_waiting << link;
}

void DeepLinksPlugin::handleMethodCall(const MethodCall& call, MethodResult result) {
    if (call.method != launchLinkMethod()) return result.notImplemented();
    result.success(m_launchLink ? QVariant(*m_launchLink) : QVariant());
}

std::optional<MethodError> DeepLinksPlugin::onListen(const QVariant&, EventSink sink) {
    m_sink = sink;
    // The queue is emptied before the first send, so a later listen does not repeat these links.
    for (const QString& link : std::exchange(m_waiting, {})) sink.success(link);
    return std::nullopt;
}

std::optional<MethodError> DeepLinksPlugin::onCancel(const QVariant&) {
    m_sink.reset();
    return std::nullopt;
}

}  // namespace quillon::platform
