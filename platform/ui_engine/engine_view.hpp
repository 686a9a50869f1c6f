#pragma once

#include "ui_engine/engine.hpp"

#include <QWidget>

#include <expected>
#include <functional>
#include <memory>

namespace quillon::platform {

// Runs the application library with the engine's table: its entry point's
// status, or why it could not be reached.
using AppEntry = std::function<std::expected<int, QString>(const QuillonEngineApi* api)>;

// The engine's view: the widget a window holds, in which the library shows
// its content. It owns the engine and is its plugin registry. The library's
// entry point runs in the first turn of the event loop after construction, so
// whoever builds the view registers its plugins and channels first.
class EngineView : public QWidget {
    Q_OBJECT
public:
    explicit EngineView(AppEntry entry, QWidget* parent = nullptr);
    ~EngineView() override;

    std::shared_ptr<BinaryMessenger> messenger() const { return m_engine->messenger(); }
    PluginRegistry& registry() { return m_engine->registry(); }
    PluginRegistrar& registrarForPlugin(const QString& key) {
        return registry().registrarForPlugin(key);
    }

    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const;

Q_SIGNALS:
    void appStarted(int status);
    void appFailedToStart(const QString& reason);
    void firstFramePainted();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void run();

    std::unique_ptr<Engine> m_engine;
    AppEntry m_entry;
    bool m_painted = false;
};

}  // namespace quillon::platform
