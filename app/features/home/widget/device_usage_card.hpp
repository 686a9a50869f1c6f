#pragma once

#include "core/widget/holder_watch.hpp"
#include "core/widget/tween.hpp"
#include "features/home/model/device_usage_view.hpp"

#include <QWidget>

class QAbstractButton;

namespace quillon {

struct DeviceUsageState;
class DeviceStatTile;
class FadeText;
class RefreshButton;

// The account's devices under the connection control: online and allowed
// counts, the status line and a refresh with a cool-down.
class DeviceUsageCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 430;
    static constexpr std::chrono::milliseconds kStatusFade{180};
    static constexpr QRgb kOnlineGreen = 0xFF2EAD6B;

    explicit DeviceUsageCard(const HolderWatch& holders, AnimationClock clock = steadyAnimationClock(),
                             QWidget* parent = nullptr);
    ~DeviceUsageCard() override;

    const DeviceUsageView& view() const { return m_view; }
    // The status line's text now; empty while it takes no space.
    QString statusText() const;
    // As wide as the card may be; narrower where the page is.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void redraw(const DeviceUsageState& state);

    DeviceUsageView m_view;
    RefreshButton* m_refresh;
    DeviceStatTile* m_online;
    DeviceStatTile* m_limit;
    FadeText* m_status;
    QWidget* m_statusGap;
    HolderWatch m_watch;
};

}  // namespace quillon
