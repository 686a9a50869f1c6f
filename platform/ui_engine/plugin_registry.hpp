#pragma once

#include "ui_engine/method_channel.hpp"

#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace quillon::platform {

// A plugin object that answers the calls of a method channel.
class MethodCallDelegate {
public:
    virtual ~MethodCallDelegate() = default;
    virtual void handleMethodCall(const MethodCall& call, MethodResult result) = 0;
};

// What one plugin gets from the engine: the messenger, and a place to keep
// its objects for the life of the engine.
class PluginRegistrar {
public:
    PluginRegistrar(QString key, std::shared_ptr<BinaryMessenger> messenger)
        : m_key(std::move(key)), m_messenger(std::move(messenger)) {}

    const QString& key() const { return m_key; }
    std::shared_ptr<BinaryMessenger> messenger() const { return m_messenger; }

    // Routes the channel's calls to the delegate and keeps the delegate.
    void addMethodCallDelegate(std::shared_ptr<MethodCallDelegate> delegate,
                               MethodChannel& channel);
    // Keeps an object of the plugin alive as long as the engine.
    void keep(std::shared_ptr<void> object) { m_kept.push_back(std::move(object)); }

    bool hasRegistrations() const { return !m_kept.empty(); }

private:
    QString m_key;
    std::shared_ptr<BinaryMessenger> m_messenger;
    std::vector<std::shared_ptr<void>> m_kept;
};

// Hands out one registrar per plugin key and remembers the order of requests.
class PluginRegistry {
public:
    explicit PluginRegistry(std::shared_ptr<BinaryMessenger> messenger)
        : m_messenger(std::move(messenger)) {}

    PluginRegistrar& registrarForPlugin(const QString& key);
    // Whether anything was registered under the key (a requested registrar
    // alone does not count).
    bool hasPlugin(const QString& key) const;
    // Keys in the order their registrars were first requested.
    const QStringList& requestedKeys() const { return m_order; }

private:
    std::shared_ptr<BinaryMessenger> m_messenger;
    std::map<QString, std::unique_ptr<PluginRegistrar>> m_registrars;
    QStringList m_order;
};

}  // namespace quillon::platform
