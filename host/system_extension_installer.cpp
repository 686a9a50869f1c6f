/*
 * Activates system extensions through the platform's request interface and turns its callbacks
 * into results that coroutines can await. activate first probes whether the extension is enabled,
 * then submits a request or joins the one pending for that identifier. A delegate passes the
 * request's callbacks back to the installer, which settles the waiting entry in m_activations on
 * finish or failure. An entry stays in that map from just before submission until its request
 * ends. After a finish, a second probe checks that the extension is enabled and sends the user to
 * the settings when it is not.
 */
#include "system_extension_installer.hpp"

#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace quillon {
namespace {

using platform::ExtensionProperties;
using platform::ReplacementAction;
using platform::RequestResult;
using platform::SystemExtensionError;
using platform::SystemExtensionRequest;

// Forwards an activation request's callbacks to the installer while it lives.
class ActivationDelegate : public platform::SystemExtensionRequestDelegate {
public:
    explicit ActivationDelegate(SystemExtensionInstaller* installer) : m_installer(installer) {}

    ReplacementAction actionForReplacingExtension(const SystemExtensionRequest& request,
                                                  const ExtensionProperties& existing,
                                                  const ExtensionProperties& extension) override {
        // The request expects an answer even when the installer is gone, so the same choice the
        // installer would make is given here.
        return m_installer ? m_installer->actionForReplacingExtension(request, existing, extension)
                           : ReplacementAction::replace;
    }
    void requestNeedsUserApproval(const SystemExtensionRequest& request) override {
        if (m_installer) m_installer->requestNeedsUserApproval(request);
    }
    void requestDidFinish(const SystemExtensionRequest& request, RequestResult result) override {
        if (m_installer) m_installer->requestDidFinish(request, result);
    }
    void requestDidFail(const SystemExtensionRequest& request,
                        const SystemExtensionError& error) override {
        if (m_installer) m_installer->requestDidFail(request, error);
    }

private:
    // Becomes null by itself when the installer is destroyed, which turns later callbacks into
    // no-ops.
    QPointer<SystemExtensionInstaller> m_installer;
};

// Serves one properties request; it lives exactly as long as its request.
class PropertiesProbeDelegate : public platform::SystemExtensionRequestDelegate {
public:
    using Completion = std::function<void(const QList<ExtensionProperties>&)>;
    explicit PropertiesProbeDelegate(Completion completion) : m_completion(std::move(completion)) {}

    void requestFoundProperties(const SystemExtensionRequest&,
                                const QList<ExtensionProperties>& properties) override {
        m_completion(properties);
    }
    void requestDidFail(const SystemExtensionRequest&, const SystemExtensionError& error) override {
        HostLog(QStringLiteral("SystemExtensionInstaller"))
            .line(QStringLiteral("properties probe failed: ") + error.localizedDescription);
        // A failed probe is passed on as an empty list: isExtensionEnabled takes it as unknown,
        // verifyExtensionEnabled logs it and stops.
        m_completion({});
    }
    ReplacementAction actionForReplacingExtension(const SystemExtensionRequest&,
                                                  const ExtensionProperties&,
                                                  const ExtensionProperties&) override {
        return ReplacementAction::replace;
    }
    void requestNeedsUserApproval(const SystemExtensionRequest&) override {}
    void requestDidFinish(const SystemExtensionRequest&, RequestResult) override {}

private:
    Completion m_completion;
};

// Can return several records for one identifier, so callers must not count on a single one.
QList<ExtensionProperties> matching(const QList<ExtensionProperties>& records,
                                    const QString& identifier) {
    QList<ExtensionProperties> ours;
    for (const auto& r : records)
        if (r.bundleIdentifier == identifier) ours.append(r);
    return ours;
}

// One enabled record is enough: disabled plus enabled gives true. An empty list gives false.
bool anyEnabled(const QList<ExtensionProperties>& records) {
    return std::any_of(records.begin(), records.end(), [](const auto& r) { return r.isEnabled; });
}

}  // namespace

SystemExtensionInstaller::SystemExtensionInstaller(platform::SystemExtensionManager& manager,
                                                   QObject* parent)
    : QObject(parent), m_manager(manager) {}

void SystemExtensionInstaller::submitPropertiesRequest(
    const QString& identifier, std::function<void(const QList<ExtensionProperties>&)> completion) {
    auto request = SystemExtensionRequest::properties(identifier);
    request->setDelegate(std::make_shared<PropertiesProbeDelegate>(std::move(completion)));
    m_manager.submitRequest(request);
}

// Has three outcomes: true, false, or nullopt when the state cannot be learned, because the
// manager has no properties requests or the probe brought no records.
QCoro::Task<std::optional<bool>> SystemExtensionInstaller::isExtensionEnabled(QString identifier) {
    if (!m_manager.supportsPropertiesRequests()) co_return std::nullopt;
    auto result = Completion<std::optional<bool>>::make(m_alive);
    // Held by shared pointer because the callback may be copied, and its copies must see the same
    // flag.
    auto firstReport = std::make_shared<bool>(false);
    submitPropertiesRequest(
        identifier, [result, firstReport, identifier](const QList<ExtensionProperties>& records) {
            // exchange returns the old value: the first report reads false and goes on, a later
            // one reads true and is dropped, so the result is resolved once.
            if (std::exchange(*firstReport, true)) return;
            // Only this extension's records count: another extension's state says
            // nothing about ours, and a list without ours means ours is not enabled.
            if (records.isEmpty())
                result->resolve(std::nullopt);
            else
                result->resolve(anyEnabled(matching(records, identifier)));
        });
    co_return co_await result->wait();
}

QCoro::Task<HostResult<>> SystemExtensionInstaller::activate(QString identifier) {
    m_log.line(QStringLiteral("activate: ") + identifier);
    const auto enabled = co_await isExtensionEnabled(identifier);
    // Only a definite true skips the request; nullopt goes on to submit just as false does.
    if (enabled == true) {
        m_log.line(QStringLiteral("activate: already enabled, skipping submitRequest"));
        co_return HostResult<>{};
    }
    // Looked up after the probe, since another call for this identifier may have submitted while
    // this one was suspended. No co_await stands between this lookup and the insertion below, so
    // of two overlapping calls the first submits and the second waits on its entry.
    if (auto pending = m_activations.find(identifier); pending != m_activations.end()) {
        m_log.line(QStringLiteral("activate: request already pending, waiting for it"));
        // Copied out of the map because the entry is removed when the request ends, while this
        // coroutine is still waiting on it.
        auto activation = pending->second;
        co_return co_await activation->wait();
    }
    auto activation = Activation::make(m_alive);
    // Stored before the request is submitted, so that a callback arriving during submitRequest
    // already finds it.
    m_activations[identifier] = activation;
    auto request = SystemExtensionRequest::activation(identifier);
    request->setDelegate(std::make_shared<ActivationDelegate>(this));
    m_log.line(QStringLiteral("activate: submitting request"));
    m_manager.submitRequest(request);
    co_return co_await activation->wait();
}

ReplacementAction SystemExtensionInstaller::actionForReplacingExtension(
    const SystemExtensionRequest&, const ExtensionProperties& existing,
    const ExtensionProperties& extension) {
    m_log.line(QStringLiteral("replacing system extension %1 -> %2")
                   .arg(existing.bundleShortVersion, extension.bundleShortVersion));
    // Versions are logged but not compared, so an older extension replaces a newer one as well.
    return ReplacementAction::replace;
}

void SystemExtensionInstaller::askForApproval() {
    // Queued, so the settings page opens from the event loop after the current callback has
    // returned; the call is dropped if the installer is destroyed first. The notice below goes out
    // at once, ahead of the page.
    QMetaObject::invokeMethod(
        this,
        [] {
            QDesktopServices::openUrl(
                platform::SystemExtensionManager::networkExtensionsSettingsUrl());
        },
        Qt::QueuedConnection);
    if (m_onNeedsUserApproval) m_onNeedsUserApproval();
}

// Leaves the pending activation unresolved: its callers go on waiting until the request finishes
// or fails.
void SystemExtensionInstaller::requestNeedsUserApproval(const SystemExtensionRequest& request) {
    m_log.line(QStringLiteral("needs user approval: ") + request.identifier());
    askForApproval();
}

void SystemExtensionInstaller::requestDidFinish(const SystemExtensionRequest& request,
                                                RequestResult result) {
    m_log.line(QStringLiteral("finished: %1, result=%2")
                   .arg(request.identifier())
                   .arg(static_cast<int>(result)));
    // Runs on its own and does not hold back the result below; what it finds is logged and may
    // lead to askForApproval.
    verifyExtensionEnabled(request.identifier());
    // Taken out of the map before it is resolved, so a caller that resumes and activates again
    // starts a new request instead of joining the ended one. With no entry the node is empty and
    // nothing happens.
    if (auto node = m_activations.extract(request.identifier()))
        node.mapped()->resolve(HostResult<>{});
}

void SystemExtensionInstaller::requestDidFail(const SystemExtensionRequest& request,
                                              const SystemExtensionError& error) {
    // Compact JSON keeps the details on one log line.
    const QString userInfo = QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(error.userInfo)).toJson(QJsonDocument::Compact));
    m_log.line(QStringLiteral("failed: %1, code=%2, domain=%3, userInfo=%4, description=%5")
                   .arg(request.identifier())
                   .arg(error.code)
                   .arg(error.domain, userInfo, error.localizedDescription));
    // Every caller that joined this activation shares the entry, so each gets this same error.
    if (auto node = m_activations.extract(request.identifier()))
        node.mapped()->resolve(std::unexpected(
            HostError{error.domain, error.code, error.localizedDescription, error.userInfo}));
}

void SystemExtensionInstaller::verifyExtensionEnabled(const QString& identifier) {
    if (!m_manager.supportsPropertiesRequests()) return;
    // The probe may answer after the installer is gone, so the callback holds a guarded pointer
    // and checks it before use.
    QPointer<SystemExtensionInstaller> self(this);
    submitPropertiesRequest(identifier, [self,
                                         identifier](const QList<ExtensionProperties>& records) {
        if (!self) return;
        const auto ours = matching(records, identifier);
        // Here an empty list and a list holding only other extensions count alike: neither shows a
        // disabled extension to ask the user about.
        if (ours.isEmpty()) {
            self->m_log.line(QStringLiteral("verify: no properties returned for ") + identifier);
            return;
        }
        const bool enabled = anyEnabled(ours);
        self->m_log.line(QStringLiteral("verify: enabled=%1 (%2 candidates)")
                             .arg(enabled ? QStringLiteral("true") : QStringLiteral("false"))
                             .arg(ours.size()));
        // The extension is present but switched off, which takes the user to change, so the
        // approval path is used again.
        if (!enabled) self->askForApproval();
    });
}

}  // namespace quillon
