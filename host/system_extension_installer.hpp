#pragma once

#include "completion.hpp"
#include "host_error.hpp"
#include "host_log.hpp"

#include "system_extensions/system_extension_manager.hpp"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <map>

namespace quillon {

// Activates the packet-tunnel system extension and tells whether it is
// enabled. While the system waits for the user's approval it opens the
// settings page and calls the approval callback. Everything runs on the UI
// thread.
class SystemExtensionInstaller : public QObject {
    Q_OBJECT
public:
    explicit SystemExtensionInstaller(platform::SystemExtensionManager& manager,
                                      QObject* parent = nullptr);

    // Returns once the extension is enabled: at once when it already is,
    // otherwise when the system reports the activation finished. A second
    // activation of the same extension while one waits joins it.
    QCoro::Task<HostResult<>> activate(QString identifier);
    // True, false, or nullopt when the state cannot be determined.
    QCoro::Task<std::optional<bool>> isExtensionEnabled(QString identifier);

    void setOnNeedsUserApproval(std::function<void()> callback) {
        m_onNeedsUserApproval = std::move(callback);
    }

    // The system's callbacks for the activation requests submitted here.
    platform::ReplacementAction actionForReplacingExtension(
        const platform::SystemExtensionRequest& request,
        const platform::ExtensionProperties& existing,
        const platform::ExtensionProperties& extension);
    void requestNeedsUserApproval(const platform::SystemExtensionRequest& request);
    void requestDidFinish(const platform::SystemExtensionRequest& request,
                          platform::RequestResult result);
    void requestDidFail(const platform::SystemExtensionRequest& request,
                        const platform::SystemExtensionError& error);

private:
    using Activation = Completion<HostResult<>>;

    void verifyExtensionEnabled(const QString& identifier);
    void askForApproval();
    void submitPropertiesRequest(
        const QString& identifier,
        std::function<void(const QList<platform::ExtensionProperties>&)> completion);

    platform::SystemExtensionManager& m_manager;
    HostLog m_log{QStringLiteral("SystemExtensionInstaller")};
    std::function<void()> m_onNeedsUserApproval;
    std::map<QString, std::shared_ptr<Activation>> m_activations;
    std::shared_ptr<int> m_alive = std::make_shared<int>();
};

}  // namespace quillon
