#pragma once

#include "core/utils/task_clock.hpp"
#include "features/window/data/window_control.hpp"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>

namespace quillon {

// The window control over a top-level QWidget (the library's root widget's
// window()). Positions and sizes are those of the client area, without the
// window manager's frame, so a restored window does not drift by its title
// bar. Move and resize events count as ended once they pause for `settle`.
class QtWindowControl : public WindowControl {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kSettle{300};

    QtWindowControl(QWidget* window, std::shared_ptr<TaskClock> clock = TaskClock::system(),
                    QObject* parent = nullptr);
    ~QtWindowControl() override;

    void ensureInitialized() override;
    void prepare(QSizeF size, bool center, QSizeF minimumSize) override;
    void setPosition(QPointF position) override;
    void maximize() override;
    bool isMaximized() const override;
    WindowBounds bounds() const override;
    void show() override;
    void focus() override;
    void hide() override;
    void minimize() override;
    bool isVisible() const override;
    void setSkipTaskbar(bool skip) override;
    void setPreventClose(bool prevent) override;
    // Linux desktops have no badge on a window: it goes into the title.
    void setBadgeLabel(const QString& label) override;
    void destroy() override;
    std::vector<DisplayArea> displays() const override;

    bool skipsTaskbar() const { return m_skipTaskbar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window() const;
    void settleLater(std::shared_ptr<void>& alarm, void (WindowControl::*ended)());

    QPointer<QWidget> m_window;
    std::shared_ptr<TaskClock> m_clock;
    QString m_title;
    bool m_initialized = false;
    bool m_preventClose = false;
    bool m_skipTaskbar = false;
    bool m_destroyed = false;
    std::shared_ptr<void> m_moveAlarm;
    std::shared_ptr<void> m_resizeAlarm;
};

}  // namespace quillon
