/*
 * Defines the request, the callback interface and the plain values that pass between a caller and
 * the extension manager. A request is made by one of two factory functions, which fix its kind and
 * identifier, and is given its delegate afterwards. The manager reads these back to choose the
 * work and to report on it, passing the request itself to each callback so that one delegate can
 * tell several requests apart.
 */
#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace quillon::platform {

// What the system knows of one installed system extension.
struct ExtensionProperties {
    QString bundleIdentifier;
    QString bundleShortVersion;
    bool isEnabled = false;
};

struct SystemExtensionError {
    QString domain;
    qint64 code = 0;
    QVariantMap userInfo;
    QString localizedDescription;
};

enum class ReplacementAction { cancel, replace };
// 0: completed; 1: completes after a restart.
enum class RequestResult : int { completed = 0, willCompleteAfterReboot = 1 };

class SystemExtensionRequest;

// The callbacks of one request, on the UI thread.
class SystemExtensionRequestDelegate {
public:
    virtual ~SystemExtensionRequestDelegate() = default;
    // Asked when an extension with the request's identifier is already installed: `existing` is
    // that one, `extension` the one offered. The returned action decides whether the activation
    // goes on.
    virtual ReplacementAction actionForReplacingExtension(const SystemExtensionRequest& request,
                                                          const ExtensionProperties& existing,
                                                          const ExtensionProperties& extension) = 0;
    virtual void requestNeedsUserApproval(const SystemExtensionRequest& request) = 0;
    virtual void requestDidFinish(const SystemExtensionRequest& request, RequestResult result) = 0;
    virtual void requestDidFail(const SystemExtensionRequest& request,
                                const SystemExtensionError& error) = 0;
    // Unlike the other callbacks this has an empty default, so a delegate used only for
    // activations need not override it.
    virtual void requestFoundProperties(const SystemExtensionRequest& request,
                                        const QList<ExtensionProperties>& properties) {
        (void)request;
        (void)properties;
    }
};

// An activation or a properties request for one extension. The request keeps
// its delegate, and with it whatever the delegate holds, while it lives.
class SystemExtensionRequest {
public:
    enum class Kind { activation, properties };

    static std::shared_ptr<SystemExtensionRequest> activation(QString identifier) {
        // std::make_shared cannot reach the private constructor, hence the explicit new inside the
        // class.
        return std::shared_ptr<SystemExtensionRequest>(
            new SystemExtensionRequest(Kind::activation, std::move(identifier)));
    }
    static std::shared_ptr<SystemExtensionRequest> properties(QString identifier) {
        return std::shared_ptr<SystemExtensionRequest>(
            new SystemExtensionRequest(Kind::properties, std::move(identifier)));
    }

    Kind kind() const { return m_kind; }
    const QString& identifier() const { return m_identifier; }
    void setDelegate(std::shared_ptr<SystemExtensionRequestDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    const std::shared_ptr<SystemExtensionRequestDelegate>& delegate() const { return m_delegate; }

private:
    SystemExtensionRequest(Kind kind, QString identifier)
        : m_kind(kind), m_identifier(std::move(identifier)) {}

    Kind m_kind;
    QString m_identifier;
    // A delegate that holds a shared pointer back to its request forms a cycle, which lasts until
    // setDelegate() replaces this pointer.
    std::shared_ptr<SystemExtensionRequestDelegate> m_delegate;
};

}  // namespace quillon::platform
