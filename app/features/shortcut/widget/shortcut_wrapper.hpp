#pragma once

#include "core/widget/holder_watch.hpp"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace quillon {

// The application-wide shortcuts, wherever the focus is inside `window`:
// Ctrl+W hides the window, Ctrl+, is taken, and Select activates the
// focused control. Filters the application's key presses while it exists.
class ShortcutWrapper : public QObject {
    Q_OBJECT

public:
    // `openSettings` runs for Ctrl+, (nothing when empty).
    ShortcutWrapper(const HolderWatch& holders, QWidget* window,
                    std::function<void()> openSettings = {}, QObject* parent = nullptr);
    ~ShortcutWrapper() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_openSettings;
    HolderWatch m_watch;
};

}  // namespace quillon
