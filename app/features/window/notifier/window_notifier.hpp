#pragma once

#include "core/logger/logger.hpp"
#include "core/state/holder.hpp"
#include "features/window/data/window_control.hpp"

#include <memory>

namespace quillon {

// The application's one window: restores its size, place and maximised
// state when first built, then shows it without focus unless silent start
// is set. Its value only tells that the restore is done.
class WindowNotifier : public AsyncNotifier<bool>, public AppLogger {
public:
    static constexpr QSizeF minimumSize{368, 568};
    // How far a saved window may reach past a display's free area.
    static constexpr double visibilityMargin = 10;

    WindowNotifier(Container& c, std::shared_ptr<WindowControl> window);

    // Whether a window of `size` at `position` lies on one of the displays.
    bool checkWindowVisivility(QPointF position, QSizeF size) const;

    QCoro::Task<> show(bool focus = true);
    QCoro::Task<> hide();
    QCoro::Task<> showOrHide();

    QString describeState() const override;

protected:
    Fallible<bool> build() override;

private:
    QCoro::Task<> initWindowState();

    std::shared_ptr<WindowControl> m_window;
};

}  // namespace quillon
