#pragma once

#include "core/model/stream.hpp"
#include "core/widget/holder_watch.hpp"
#include "core/widget/tween.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QLabel;
class QVBoxLayout;

namespace quillon {

class ActiveProxyDelayIndicator;
class AppVersionLabel;
class ConnectionButton;
class DeviceUsageCard;
class Translations;
class SystemExtensionApprovalDialog;
class WorldMapBackdrop;

struct HomePageOptions {
    AnimationClock animation = steadyAnimationClock();
    // The host's approval events; by default the core service's.
    std::function<Stream<std::monostate>()> approvalEvents;
};

// The screen at "/home": title bar, the world map behind, and in the middle
// the connection control, the device card and, outside VPN mode, the active
// proxy's delay. While it is shown, the host's approval event opens the
// approval card on the root view's dialog layer, one at a time.
class HomePage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxContentWidth = 600;
    static constexpr double kMapOpacity = 0.09;

    explicit HomePage(const HolderWatch& holders, HomePageOptions options = {}, QWidget* parent = nullptr);
    ~HomePage() override;

    ConnectionButton* connectionButton() const { return m_button; }
    DeviceUsageCard* deviceCard() const { return m_card; }
    // The delay indicator while the mode is not VPN, else null.
    ActiveProxyDelayIndicator* delayIndicator() const { return m_indicator; }
    AppVersionLabel* versionLabel() const { return m_version; }
    // The approval card while it is open.
    SystemExtensionApprovalDialog* approvalDialog() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void modeChanged(bool tun);
    void approvalRequested();
    void retitle(const Translations& t);

    HomePageOptions m_options;
    QLabel* m_logo;
    QLabel* m_title;
    AppVersionLabel* m_version;
    ConnectionButton* m_button;
    DeviceUsageCard* m_card;
    QVBoxLayout* m_content;
    QWidget* m_indicatorGap;
    ActiveProxyDelayIndicator* m_indicator = nullptr;
    QPointer<SystemExtensionApprovalDialog> m_dialog;
    WorldMapBackdrop* m_backdrop;
    Subscription m_approvals;
    HolderWatch m_watch;
};

}  // namespace quillon
