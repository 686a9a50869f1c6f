#pragma once

#include "core/logger/logger.hpp"
#include "core/state/holder.hpp"
#include "core/utils/task_clock.hpp"
#include "features/window/data/window_control.hpp"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace quillon {

class TrayComponent;

// What the window behaviour works through.
struct WindowNotifierLinks {
    std::shared_ptr<WindowControl> window;
    std::shared_ptr<TrayComponent> tray;
    // Disconnects when connected or connecting.
    std::function<QCoro::Task<>()> abortConnection;
    std::shared_ptr<TaskClock> clock = TaskClock::system();
};

// The one window: restores its size, place and maximised state when first
// built (the value true once done), saves them when asked, and shows, hides
// and exits. Built once and kept for the life of the application.
class WindowNotifier : public AsyncNotifier<bool> {
public:
    static constexpr std::chrono::seconds kExitDisconnectLimit{2};

    WindowNotifier(Container& c, WindowNotifierLinks links);

    // Whether a window of `size` at `position` lies on a display.
    bool checkWindowVisivility(QPointF position, QSizeF size) const;
    Flow<> saveWindowState();
    Flow<> show(bool focus = true);
    // Without a tray host to bring it back the window is minimised instead.
    Flow<> hide();
    Flow<> showOrHide();
    // Disconnects (waiting at most 2 s), removes the tray icon and then the
    // window, which ends the application.
    Flow<> exit();

    WindowControl& windowControl() const { return *m_links.window; }

    QString describeState() const override;

protected:
    FallibleFlow<bool> build() override;

private:
    Flow<> initWindowState();
    bool trayHostPresent() const;
    Logger& log() const { return Logger::named(QStringLiteral("WindowNotifier")); }

    WindowNotifierLinks m_links;
    bool m_exiting = false;
};

WindowNotifier& windowNotifierProvider(Container& c);

}  // namespace quillon
