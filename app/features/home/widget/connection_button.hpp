#pragma once

#include "core/widget/holder_watch.hpp"
#include "core/widget/tween.hpp"
#include "features/home/model/connection_window_view.hpp"

#include <QWidget>

#include <optional>

namespace quillon {

class ConnectionWindow;
class FadeText;

// The home screen's connect and disconnect control: the window picture of
// the connection, its title and subtitle. A tap goes to the connect flow's
// holder, whose tap lock keeps the control disabled until the connection
// has settled.
class ConnectionButton : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kTextFade{350};
    static constexpr int kTitleGap = 20;
    static constexpr int kSubtitleGap = 2;

    explicit ConnectionButton(const HolderWatch& holders, AnimationClock animation = steadyAnimationClock(),
                              QWidget* parent = nullptr);
    ~ConnectionButton() override;

    const ConnectionWindowView& view() const { return m_view; }
    bool isTapLocked() const { return m_tapLocked; }
    bool isEnabledForTaps() const { return m_view.enabled(m_tapLocked); }
    ConnectionWindow* window() const { return m_window; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;


protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int titleTop() const;
    void redraw();
    void statusChanged(const AsyncValue<ConnectionStatus>& status);
    void tapped();

    AnimationClock m_animation;
    std::optional<AsyncValue<ConnectionStatus>> m_status;
    bool m_tun = true;
    int m_delay = 0;
    bool m_watchingProxy = false;
    ConnectionWindowView m_view;
    bool m_tapLocked = false;
    ConnectionWindow* m_window;
    FadeText* m_title;
    FadeText* m_subtitle;
    HolderWatch m_watch;
};

}  // namespace quillon
