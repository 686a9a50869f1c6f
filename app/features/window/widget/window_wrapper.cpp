/*
 * Connects the window's signals to `WindowNotifier` and decides what a press on the close button
 * does. A close request reads the stored action, hands it to `closeResponse` with the mounted and
 * dialog-open flags, and then hides, exits, opens the dialog or does nothing. `whileOpen`
 * maintains the dialog-open flag that the next request reads.
 */
#include "features/window/widget/window_wrapper.hpp"

#include "core/preferences/general_preferences.hpp"
#include "core/widget/widget_task.hpp"
#include "features/window/model/close_response.hpp"
#include "features/window/notifier/window_notifier.hpp"

namespace quillon {
namespace {

// Keeps `open` set while the dialog is on screen, also when it fails.
QCoro::Task<> whileOpen(std::shared_ptr<bool> open, QCoro::Task<> dialog) {
    *open = true;
    try {
        co_await std::move(dialog);
    } catch (...) {
        *open = false;
        // Passed on after the flag is cleared, so the failure still reaches whoever runs the task.
        throw;
    }
    *open = false;
}

}  // namespace

WindowWrapper::WindowWrapper(const HolderWatch& holders, Links links, QObject* parent)
    : QObject(parent), m_links(std::move(links)), m_watch(this, holders) {
    WindowNotifier& window = m_watch.keep<WindowNotifier>();
    WindowControl& control = window.windowControl();
    connect(&control, &WindowControl::closeRequested, this, &WindowWrapper::closeRequested);
    connect(&control, &WindowControl::focused, this, &WindowWrapper::focusChanged);
    // All four signals end in the same save, which tells maximised from normal by itself.
    for (auto event : {&WindowControl::moveEnded, &WindowControl::resizeEnded,
                       &WindowControl::maximized, &WindowControl::unmaximized})
        connect(&control, event, this, &WindowWrapper::saveGeometry);
    // Stays on after the wrapper goes.
    control.setPreventClose(true);
}

WindowWrapper::~WindowWrapper() = default;

void WindowWrapper::saveGeometry() {
    m_watch.act<WindowNotifier>([this](WindowNotifier& window) { runFor(this, window.saveWindowState()); });
}

void WindowWrapper::closeRequested() {
    std::optional<ActionsAtClosing> action;
    m_watch.act(Preferences::actionAtClosing(), [&](auto& setting) { action = setting.state(); });
    // Still empty when the callback above was not run; the request is then dropped and the window
    // stays open.
    if (!action) return;
    // An unset link counts as not mounted.
    const bool mounted = m_links.rootMounted && m_links.rootMounted();
    switch (closeResponse(mounted, *action, *m_closingDialog)) {
        case CloseResponse::hide:
            m_watch.act<WindowNotifier>([this](WindowNotifier& window) { runFor(this, window.hide()); });
            return;
        case CloseResponse::exit:
            m_watch.act<WindowNotifier>([this](WindowNotifier& window) { runFor(this, window.exit()); });
            return;
        case CloseResponse::ask:
            // Without a dialog link the request ends here and the flag is not set.
            if (m_links.showWindowClosing)
                runFor(this, whileOpen(m_closingDialog, m_links.showWindowClosing()));
            return;
        case CloseResponse::nothing: return;
    }
}

}  // namespace quillon
