#pragma once

#include "system_extensions/system_extension_manager.hpp"

#include <QObject>

#include <chrono>
#include <deque>
#include <optional>

namespace quillon::platform {

// The system's extension manager on this machine. Installed extensions are
// kept in a JSON file (or in memory); an activation of an extension that is
// not yet enabled waits for the user's approval, which tests give with
// approve() or deny() and the running program gives after a short delay.
// Opening the settings page is answered by this object when it is installed
// as the handler of the settings link.
class SimulatedSystemExtensions : public QObject, public SystemExtensionManager {
    Q_OBJECT
public:
    explicit SimulatedSystemExtensions(QString file = {}, QObject* parent = nullptr);
    ~SimulatedSystemExtensions() override;

    void submitRequest(std::shared_ptr<SystemExtensionRequest> request) override;
    bool supportsPropertiesRequests() const override { return m_propertiesSupported; }

    // Scripting.
    void setInstalled(QList<ExtensionProperties> extensions);
    // Properties requests answer this list, whatever identifier they ask for.
    void setPropertiesAnswer(std::optional<QList<ExtensionProperties>> answer) {
        m_propertiesAnswer = std::move(answer);
    }
    void setPropertiesFailure(std::optional<SystemExtensionError> error) {
        m_propertiesFailure = std::move(error);
    }
    // A properties request reports its list, then a failure.
    void setPropertiesReportTwice(bool twice) { m_reportTwice = twice; }
    void setPropertiesSupported(bool supported) { m_propertiesSupported = supported; }
    void setOfferedVersion(QString version) { m_offeredVersion = std::move(version); }
    void setActivationResult(RequestResult result) { m_result = result; }
    void failNextActivation(SystemExtensionError error) {
        m_activationFailures.push_back(std::move(error));
    }
    // Approves waiting activations on its own after the delay.
    void setAutoApprove(std::optional<std::chrono::milliseconds> delay) { m_autoApprove = delay; }
    void approve();
    void deny(SystemExtensionError error);
    // Answers the settings link (QDesktopServices) for the life of this object.
    void installAsSettingsHandler();

    // Inspection.
    QList<ExtensionProperties> installed() const { return m_installed; }
    int activationRequests() const { return m_activationRequests; }
    int propertiesRequests() const { return m_propertiesRequests; }
    int waitingForApproval() const { return static_cast<int>(m_waiting.size()); }
    QList<ReplacementAction> replacementActions() const { return m_replacements; }
    QList<QUrl> openedSettings() const { return m_openedSettings; }

public Q_SLOTS:
    void openSettings(const QUrl& url);

private:
    void activate(const std::shared_ptr<SystemExtensionRequest>& request);
    void answerProperties(const std::shared_ptr<SystemExtensionRequest>& request);
    void install(const QString& identifier);
    void persist() const;

    QString m_file;
    QList<ExtensionProperties> m_installed;
    std::optional<QList<ExtensionProperties>> m_propertiesAnswer;
    std::optional<SystemExtensionError> m_propertiesFailure;
    bool m_reportTwice = false;
    bool m_propertiesSupported = true;
    QString m_offeredVersion = QStringLiteral("1.0");
    RequestResult m_result = RequestResult::completed;
    std::deque<SystemExtensionError> m_activationFailures;
    std::optional<std::chrono::milliseconds> m_autoApprove;
    std::vector<std::shared_ptr<SystemExtensionRequest>> m_waiting;
    int m_activationRequests = 0;
    int m_propertiesRequests = 0;
    QList<ReplacementAction> m_replacements;
    QList<QUrl> m_openedSettings;
    bool m_settingsHandler = false;
};

}  // namespace quillon::platform
