/*
 * Turns key presses in one window into actions through an event filter on the whole application.
 * Each press is first narrowed to widgets of that window, then shortcutIntent() maps the key and
 * its modifiers to an intent. Returning true consumes the key, while false lets it continue to the
 * widget.
 */
#include "features/shortcut/widget/shortcut_wrapper.hpp"

#include "core/router/dialog/dialog_layer.hpp"
#include "core/widget/widget_task.hpp"
#include "core/widget/keyboard_const.hpp"
#include "features/window/notifier/window_notifier.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

namespace quillon {

ShortcutWrapper::ShortcutWrapper(const HolderWatch& holders, QWidget* window,
                                 std::function<void()> openSettings, QObject* parent)
    : QObject(parent),
      m_window(window),
      m_openSettings(std::move(openSettings)),
      m_watch(this, holders) {
    // Filtering at the application sees keys before the focused widget does, whichever widget that
    // is.
    qApp->installEventFilter(this);
}

ShortcutWrapper::~ShortcutWrapper() {
    // The application object may already be gone when this runs during shutdown.
    if (qApp) qApp->removeEventFilter(this);
}

bool ShortcutWrapper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !m_window) return false;
    // Key events pass the window handle first; act once, on the widget.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != m_window) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (shortcutIntent(key->key(), key->modifiers())) {
        case ShortcutIntent::none:
            return false;
        case ShortcutIntent::closeWindow:
            // This shortcut hides the window directly and does not send it a close event.
            m_watch.act(windowNotifierProvider, [this](WindowNotifier& window) { runFor(this, window.hide()); });
            return true;
        case ShortcutIntent::openSettings:
            // Under an open dialog the key is swallowed: it must not move the
            // page behind the barrier.
            if (const auto* layer = DialogLayer::of(widget); layer && layer->top()) return true;
            if (m_openSettings) m_openSettings();
            return true;
        case ShortcutIntent::activate:
            // Only a focused button is clicked. With the focus elsewhere, or nowhere, the cast
            // gives null and the key goes on, so a text field still receives it.
            if (auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget())) {
                button->click();
                return true;
            }
            return false;
    }
    return false;
}

}  // namespace quillon
