#pragma once

#include "ui_engine/event_channel.hpp"
#include "ui_engine/plugin_registry.hpp"

#include <QStringList>

#include <memory>
#include <optional>

namespace quillon::platform {

// The deep-link component's host side: answers the library's request for
// the link that launched the program, and sends every later link as an
// event. Links that arrive while the library does not listen wait, in order,
// for its next listen.
class DeepLinksPlugin : public MethodCallDelegate,
                        public StreamHandler,
                        public std::enable_shared_from_this<DeepLinksPlugin> {
public:
    static QString key() { return QStringLiteral("DeepLinksPlugin"); }
    static QString methodChannel() { return QStringLiteral("quillon/deep_links"); }
    static QString eventChannel() { return QStringLiteral("quillon/deep_links/events"); }
    static QString launchLinkMethod() { return QStringLiteral("getInitialLink"); }

    explicit DeepLinksPlugin(std::optional<QString> launchLink = std::nullopt)
        : m_launchLink(std::move(launchLink)) {}

    // Installs both channels on the registrar's messenger; the registrar
    // keeps the plugin and its channels for the life of the engine.
    void registerWith(PluginRegistrar& registrar);

    // A link received after launch. UI thread.
    void deliver(const QString& link);

    void handleMethodCall(const MethodCall& call, MethodResult result) override;
    std::optional<MethodError> onListen(const QVariant& arguments, EventSink sink) override;
    std::optional<MethodError> onCancel(const QVariant& arguments) override;

private:
    std::optional<QString> m_launchLink;
    std::optional<EventSink> m_sink;
    QStringList m_waiting;
};

}  // namespace quillon::platform
