/*
 * Answers the library's calls on one method channel by turning them into work for the VPN manager
 * and the extension installer. handleMethodCall() picks the work by name. Longer work goes to a
 * coroutine that takes the result along and replies when the work ends, while "stop", bad
 * arguments and unknown names are answered before it returns. In the other direction, the
 * installer's need for approval goes to the library over the same channel.
 */
#include "method_handler.hpp"

#include "system_extension_installer.hpp"
#include "vpn_manager.hpp"

namespace quillon {
namespace {

using platform::MethodResult;

// Each call runs in its own task; calls are not serialised.

QCoro::Task<> checkEnabled(SystemExtensionInstaller& installer, QString identifier,
                           MethodResult result) {
    const auto enabled = co_await installer.isExtensionEnabled(identifier);
    // When the installer has no value to give, the library is told the extension is enabled.
    result.success(enabled.value_or(true));
}

// Answers true, or `code` with the error's description after logging it.
QCoro::Task<> answer(QCoro::Task<HostResult<>> work, MethodResult result, HostLog log,
                     QString method, QString code) {
    // The coroutine's parameters are taken by value because handleMethodCall() may have returned,
    // and its `call` be gone, by the time this resumes.
    const auto outcome = co_await std::move(work);
    if (outcome) {
        result.success(true);
        co_return;
    }
    log.line(
        QStringLiteral("method %1 failed: %2").arg(method, outcome.error().localizedDescription));
    result.error(code, outcome.error().localizedDescription);
}

}  // namespace

void MethodHandler::registerWith(platform::PluginRegistrar& registrar,
                                 const BundleProperties& bundle, VPNManager& vpn,
                                 SystemExtensionInstaller& installer) {
    auto channel = std::make_shared<platform::MethodChannel>(registrar.messenger(), name(bundle));
    auto handler = std::make_shared<MethodHandler>(vpn, installer, bundle.packetTunnelIdentifier());
    registrar.addMethodCallDelegate(handler, *channel);
    // The callback shares ownership of the channel, which therefore lives as long as the installer
    // keeps the callback. Posting makes the call run on the UI thread, whichever thread the
    // installer reports from.
    installer.setOnNeedsUserApproval([channel] {
        platform::postToUiThread(
            [channel] { channel->invokeMethod(QStringLiteral("systemExtensionNeedsApproval")); });
    });
}

void MethodHandler::handleMethodCall(const platform::MethodCall& call, MethodResult result) {
    const QString& method = call.method;
    if (method == QLatin1String("checkSystemExtensionEnabled")) {
        checkEnabled(m_installer, m_extensionIdentifier, std::move(result));
    } else if (method == QLatin1String("setup")) {
        m_log.line(QStringLiteral("method setup"));
        // The returned task is dropped on purpose: a QCoro task starts at once and runs to its end
        // without its handle.
        answer(m_vpn.setup(), std::move(result), m_log, method, QStringLiteral("SETUP"));
    } else if (method == QLatin1String("start")) {
        m_log.line(QStringLiteral("method start"));
        // Arguments that are not a map become an empty one, so they fail the configContent check
        // below instead of needing their own error.
        const QVariantMap args = call.arguments.typeId() == QMetaType::QVariantMap
                                     ? call.arguments.toMap()
                                     : QVariantMap();
        const QVariant config = args.value(QStringLiteral("configContent"));
        if (config.typeId() != QMetaType::QString) {
            m_log.line(QStringLiteral("method start invalid args"));
            result.error(QStringLiteral("INVALID_ARGS"));
            return;
        }
        const QVariant device = args.value(QStringLiteral("deviceId"));
        // A missing deviceId, or one that is not a string, is passed on as none and does not fail
        // the call.
        std::optional<QString> deviceId;
        if (device.typeId() == QMetaType::QString) deviceId = device.toString();
        answer(m_vpn.connect(config.toString(), deviceId), std::move(result), m_log, method,
               QStringLiteral("SETUP_CONNECTION"));
    } else if (method == QLatin1String("stop")) {
        m_log.line(QStringLiteral("method stop"));
        m_vpn.disconnect();
        // Replies true as soon as disconnect() returns; no outcome is looked at, so this says
        // nothing about the tunnel being down.
        result.success(true);
    } else if (method == QLatin1String("reset")) {
        m_log.line(QStringLiteral("method reset"));
        answer(m_vpn.reset(), std::move(result), m_log, method, QStringLiteral("RESET"));
    } else {
        result.notImplemented();
    }
}

}  // namespace quillon
