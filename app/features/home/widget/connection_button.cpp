/*
 * Joins the connection status, the tap lock, the service mode and, outside VPN mode, the proxy
 * delay into one view, shown as a picture with two texts. Each watcher stores its part in a member
 * and calls redraw(), which rebuilds the view from all of them. Taps run the other way: a click
 * passes the view's action to the connect flow, whose lock returns through its watcher and
 * disables the picture.
 */
#include "features/home/widget/connection_button.hpp"

#include "core/widget/fade_text.hpp"
#include "core/widget/theme_colors.hpp"
#include "core/widget/window_scene.hpp"
#include "features/connection/notifier/connection_notifier.hpp"
#include "features/home/notifier/connect_flow_notifier.hpp"
#include "features/home/widget/connection_window.hpp"
#include "features/proxy/notifier/active_proxy_notifier.hpp"
#include "features/settings/data/config_options.hpp"

#include <QEvent>

#include <algorithm>

namespace quillon {


// Members are initialised in declaration order: m_animation comes before the children that copy
// it, and m_watch comes last, after the widgets its callbacks use. The first view is built from a
// default status and stands until redraw() has a real one.
ConnectionButton::ConnectionButton(const HolderWatch& holders, AnimationClock animation, QWidget* parent)
    : QWidget(parent),
      m_animation(std::move(animation)),
      m_view(ConnectionWindowView::of({}, true, 0)),
      m_window(new ConnectionWindow(m_animation, this)),
      m_title(new FadeText(m_animation, kTextFade, false, this)),
      m_subtitle(new FadeText(m_animation, kTextFade, false, this)),
      m_watch(this, holders) {
    setObjectName(QStringLiteral("connectionButton"));
    m_title->setObjectName(QStringLiteral("connectionTitle"));
    m_subtitle->setObjectName(QStringLiteral("connectionSubtitle"));
    QFont title = m_title->font();
    title.setPointSizeF(title.pointSizeF() * 1.15);
    title.setWeight(QFont::DemiBold);
    m_title->setFont(title);
    QFont small = m_subtitle->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_subtitle->setFont(small);
    m_subtitle->setColor([](const ColorScheme& s) { return theme_colors::withAlpha(s.onSurface, 0.55); });
    // The button already carries the title for assistive technology.
    m_title->setAccessibleName({});
    m_subtitle->setAccessibleName({});

    connect(m_window, &QAbstractButton::clicked, this, &ConnectionButton::tapped);
    m_watch.watch(connectionNotifierProvider,
                  [this](ConnectionNotifier& c) { statusChanged(c.state()); });
    m_watch.watch<ConnectFlowNotifier>([this](ConnectFlowNotifier& flow) {
        m_tapLocked = flow.tapLocked();
        redraw();
    });
    m_watch.watch(ConfigOptions::serviceMode(), [this](auto& mode) {
        m_tun = mode.state() == ServiceMode::tun;
        // The active proxy matters only outside VPN mode: watched from the
        // first time the mode leaves it.
        if (!m_tun && !m_watchingProxy) {
            // Set once and never cleared, so switching modes back and forth adds no second watch.
            m_watchingProxy = true;
            m_watch.template watch<ActiveProxyNotifier>([this](ActiveProxyNotifier& proxy) {
                const auto& state = proxy.state();
                // Without a proxy value the delay falls to 0, which the view shows as connecting
                // even when the status is Connected.
                m_delay = state.hasValue() ? state.value().urlTestDelay : 0;
                redraw();
            });
        }
        redraw();
    });
}

ConnectionButton::~ConnectionButton() = default;

void ConnectionButton::statusChanged(const AsyncValue<ConnectionStatus>& status) {
    m_status = status;
    redraw();
}

void ConnectionButton::redraw() {
    // The lock and mode watchers may report before the first status; their values are kept in
    // members and used once it arrives.
    if (!m_status) return;
    // The proxy watch goes on after a return to VPN mode, so its last delay is masked here.
    m_view = ConnectionWindowView::of(*m_status, m_tun, m_tun ? 0 : m_delay);
    // The title goes along as the picture's accessible name.
    m_window->present(m_view.state, m_view.enabled(m_tapLocked), m_view.title);
    m_title->setText(m_view.title);
    m_subtitle->setText(m_view.subtitle);
    // New texts can change the width and height that sizeHint() reports.
    updateGeometry();
}

void ConnectionButton::tapped() {
    // The same test that enables the picture, repeated so that a click does nothing while the lock
    // is set or the view offers no action.
    if (!m_view.enabled(m_tapLocked)) return;
    m_watch.act<ConnectFlowNotifier>([this](ConnectFlowNotifier& flow) { flow.press(m_view.action); });
}

// Laid out by hand: the title sits 20 below the picture, over the bottom of
// the room the picture keeps for its shadow.
int ConnectionButton::titleTop() const {
    // With a shadow room of 30 above a picture 200 high, the title starts at 250.
    return ConnectionWindow::kShadowRoom.top() + m_window->scene()->height() + kTitleGap;
}

QSize ConnectionButton::sizeHint() const {
    const int width = std::max({m_window->width(), m_title->sizeHint().width(),
                                m_subtitle->sizeHint().width()});
    const int textBottom =
        titleTop() + m_title->sizeHint().height() + kSubtitleGap + m_subtitle->sizeHint().height();
    // The picture widget includes its shadow room, which the texts overlap, so the height is the
    // lower of the two bottoms, not their sum.
    return {width, std::max(m_window->height(), textBottom)};
}

// Same as the hint, so a layout does not squeeze the texts into the picture.
QSize ConnectionButton::minimumSizeHint() const { return sizeHint(); }

void ConnectionButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Centred across and fixed to the top; extra height stays empty below.
    m_window->move((width() - m_window->width()) / 2, 0);
    const int titleHeight = m_title->sizeHint().height();
    // Both texts span the full width, so they may be wider than the picture. The offsets must
    // match those in sizeHint(), or the subtitle would be cut off.
    m_title->setGeometry(0, titleTop(), width(), titleHeight);
    m_subtitle->setGeometry(0, titleTop() + titleHeight + kSubtitleGap, width(),
                            m_subtitle->sizeHint().height());
}

void ConnectionButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) update();
    // The hint depends on the text heights, so the layout has to ask for it again.
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

}  // namespace quillon
