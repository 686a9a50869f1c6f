/*
 * Answers extension requests from scripted settings and a list of installed extensions. A
 * submitted request is queued to the event loop and then handled by kind, with the outcome
 * reported through the request's delegate. An activation can fail by script, be cancelled or
 * replace an enabled extension at once; otherwise it is parked in m_waiting until approve() or
 * deny() empties that list. Activations that succeed go through install(), which saves the list to
 * the JSON file the constructor reads, if one was named.
 */
#include "system_extensions/simulated_system_extensions.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>

namespace quillon::platform {
namespace {

const QString errorDomain = QStringLiteral("OSSystemExtensionErrorDomain");

SystemExtensionError requestCanceled() {
    return {errorDomain, 11, {}, QStringLiteral("The request was canceled.")};
}

SystemExtensionError unknownExtension() {
    return {errorDomain, 4, {}, QStringLiteral("The extension could not be found.")};
}

}  // namespace

SimulatedSystemExtensions::SimulatedSystemExtensions(QString file, QObject* parent)
    : QObject(parent), m_file(std::move(file)) {
    // Without a file name the list lives in memory only. A file that cannot be opened or parsed
    // gives an empty list, as each step of the JSON lookup falls back to an empty value.
    if (m_file.isEmpty()) return;
    QFile in(m_file);
    if (!in.open(QIODevice::ReadOnly)) return;
    for (const auto& v : QJsonDocument::fromJson(in.readAll()).object()["extensions"].toArray()) {
        const auto o = v.toObject();
        m_installed.append({o["bundleIdentifier"].toString(), o["bundleShortVersion"].toString(),
                            o["isEnabled"].toBool()});
    }
}

void SimulatedSystemExtensions::persist() const {
    if (m_file.isEmpty()) return;
    QJsonArray list;
    for (const auto& e : m_installed)
        list.append(QJsonObject{{"bundleIdentifier", e.bundleIdentifier},
                                {"bundleShortVersion", e.bundleShortVersion},
                                {"isEnabled", e.isEnabled}});
    // QSaveFile does not make directories, so this comes first. It writes to a temporary file that
    // replaces the old one at commit(), so an interrupted write leaves the previous list intact.
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    QSaveFile out(m_file);
    if (!out.open(QIODevice::WriteOnly)) return;
    out.write(QJsonDocument(QJsonObject{{"extensions", list}}).toJson());
    out.commit();
}

void SimulatedSystemExtensions::setInstalled(QList<ExtensionProperties> extensions) {
    m_installed = std::move(extensions);
    persist();
}

// The queued call shares ownership of the request, so the caller may drop its own pointer at once.
// Because this object is the call's context, destroying it discards calls that have not run.
void SimulatedSystemExtensions::submitRequest(std::shared_ptr<SystemExtensionRequest> request) {
    // The system answers on the main queue, never inside the submitting call.
    QMetaObject::invokeMethod(
        this,
        [this, request] {
            if (request->kind() == SystemExtensionRequest::Kind::activation)
                activate(request);
            else
                answerProperties(request);
        },
        Qt::QueuedConnection);
}

void SimulatedSystemExtensions::activate(const std::shared_ptr<SystemExtensionRequest>& request) {
    ++m_activationRequests;
    const auto& delegate = request->delegate();
    // Scripted failures come before the installed list is consulted; each activation uses up one,
    // oldest first.
    if (!m_activationFailures.empty()) {
        auto error = m_activationFailures.front();
        m_activationFailures.pop_front();
        if (delegate) delegate->requestDidFail(*request, error);
        return;
    }
    auto existing = std::find_if(m_installed.begin(), m_installed.end(), [&](const auto& e) {
        return e.bundleIdentifier == request->identifier();
    });
    if (existing != m_installed.end()) {
        const ExtensionProperties offered{request->identifier(), m_offeredVersion, false};
        // With no delegate to agree to the replacement, it counts as cancelled.
        const auto action =
            delegate ? delegate->actionForReplacingExtension(*request, *existing, offered)
                     : ReplacementAction::cancel;
        m_replacements.append(action);
        if (action == ReplacementAction::cancel) {
            if (delegate) delegate->requestDidFail(*request, requestCanceled());
            return;
        }
        // An enabled extension is replaced without a new approval; a disabled one goes on to the
        // waiting list, like a first installation.
        if (existing->isEnabled) {
            install(request->identifier());
            if (delegate) delegate->requestDidFinish(*request, m_result);
            return;
        }
    }
    m_waiting.push_back(request);
    if (delegate) delegate->requestNeedsUserApproval(*request);
    // The timer approves everything waiting when it fires, not just this request. With a delay of
    // 100 ms, a request arriving 60 ms after another is approved after 40 ms, and its own timer
    // then finds nothing left from either.
    if (m_autoApprove)
        QTimer::singleShot(*m_autoApprove, this, &SimulatedSystemExtensions::approve);
}

void SimulatedSystemExtensions::answerProperties(
    const std::shared_ptr<SystemExtensionRequest>& request) {
    ++m_propertiesRequests;
    const auto& delegate = request->delegate();
    if (!delegate) return;
    if (m_propertiesFailure) {
        delegate->requestDidFail(*request, *m_propertiesFailure);
        return;
    }
    QList<ExtensionProperties> list;
    if (m_propertiesAnswer) {
        list = *m_propertiesAnswer;
    } else {
        for (const auto& e : m_installed)
            if (e.bundleIdentifier == request->identifier()) list.append(e);
    }
    delegate->requestFoundProperties(*request, list);
    if (m_reportTwice) delegate->requestDidFail(*request, unknownExtension());
}

void SimulatedSystemExtensions::install(const QString& identifier) {
    for (auto& e : m_installed) {
        if (e.bundleIdentifier == identifier) {
            e.bundleShortVersion = m_offeredVersion;
            e.isEnabled = true;
            persist();
            return;
        }
    }
    m_installed.append({identifier, m_offeredVersion, true});
    persist();
}

void SimulatedSystemExtensions::approve() {
    // The list is emptied before any callback runs, so a delegate that submits or approves again
    // cannot alter the list being walked or settle a request twice.
    auto waiting = std::exchange(m_waiting, {});
    for (const auto& request : waiting) {
        install(request->identifier());
        if (request->delegate()) request->delegate()->requestDidFinish(*request, m_result);
    }
}

void SimulatedSystemExtensions::deny(SystemExtensionError error) {
    auto waiting = std::exchange(m_waiting, {});
    for (const auto& request : waiting)
        if (request->delegate()) request->delegate()->requestDidFail(*request, error);
}

void SimulatedSystemExtensions::installAsSettingsHandler() {
    // The slot is looked up by this string, so renaming openSettings() means changing it here too.
    QDesktopServices::setUrlHandler(networkExtensionsSettingsUrl().scheme(), this, "openSettings");
    m_settingsHandler = true;
}

SimulatedSystemExtensions::~SimulatedSystemExtensions() {
    if (m_settingsHandler)
        QDesktopServices::unsetUrlHandler(networkExtensionsSettingsUrl().scheme());
}

void SimulatedSystemExtensions::openSettings(const QUrl& url) {
    m_openedSettings.append(url);
}

}  // namespace quillon::platform
