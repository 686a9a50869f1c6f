#include "features/home/widget/connection_button.hpp"

#include "core/utils/time_limit.hpp"
#include "core/widget/widget_task.hpp"
#include "features/auth/notifier/subscription_notifier.hpp"
#include "features/common/notifier/dialog_notifier.hpp"
#include "features/common/widget/fade_text.hpp"
#include "features/common/widget/theme_colors.hpp"
#include "features/connection/notifier/connection_notifier.hpp"
#include "features/home/widget/connection_window.hpp"
#include "features/home/widget/window_scene.hpp"
#include "features/profile/notifier/active_profile.hpp"
#include "features/proxy/notifier/active_proxy_notifier.hpp"
#include "features/settings/data/config_options.hpp"

#include <QEvent>
#include <QPointer>

#include <algorithm>

namespace quillon {

namespace {

// Runs `action`, then `settle`, also when the action throws; the exception
// goes on after it.
QCoro::Task<> settlingAfter(std::function<QCoro::Task<>()> action, std::function<void()> settle) {
    try {
        co_await action();
    } catch (...) {
        settle();
        throw;
    }
    settle();
}

}  // namespace

ConnectionButton::ConnectionButton(Container& container, ConnectionButtonClocks clocks, QWidget* parent)
    : QWidget(parent),
      m_clocks(std::move(clocks)),
      m_view(ConnectionWindowView::of({}, true, 0)),
      m_window(new ConnectionWindow(m_clocks.animation, this)),
      m_title(new FadeText(m_clocks.animation, kTextFade, false, this)),
      m_subtitle(new FadeText(m_clocks.animation, kTextFade, false, this)),
      m_watch(this, container) {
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
    m_watch.watch(connectionNotifierProvider(container),
                  [this](ConnectionNotifier& c) { statusChanged(c.state()); });
    m_watch.watch(ConfigOptions::serviceMode().get(container), [this](auto& mode) {
        m_tun = mode.state() == ServiceMode::tun;
        // The active proxy matters only outside VPN mode: watched from the
        // first time the mode leaves it.
        if (!m_tun && !m_watchingProxy) {
            m_watchingProxy = true;
            m_watch.template watch<ActiveProxyNotifier>([this](ActiveProxyNotifier& proxy) {
                const auto& state = proxy.state();
                m_delay = state.hasValue() ? state.value().urlTestDelay : 0;
                redraw();
            });
        }
        redraw();
    });
}

ConnectionButton::~ConnectionButton() = default;

void ConnectionButton::statusChanged(const AsyncValue<ConnectionStatus>& status) {
    if (m_status != status) {
        m_status = status;
        if (ConnectionWindowView::settled(status)) setTapLocked(false);
    }
    redraw();
}

void ConnectionButton::redraw() {
    if (!m_status) return;
    m_view = ConnectionWindowView::of(*m_status, m_tun, m_tun ? 0 : m_delay);
    m_window->show(m_view.state, m_view.enabled(m_tapLocked), m_view.title);
    m_title->setText(m_view.title);
    m_subtitle->setText(m_view.subtitle);
    updateGeometry();
}

void ConnectionButton::setTapLocked(bool locked) {
    if (m_tapLocked == locked) return;
    m_tapLocked = locked;
    Q_EMIT tapLockChanged(locked);
    redraw();
}

void ConnectionButton::releaseIfSettled() {
    if (m_status && ConnectionWindowView::settled(*m_status)) setTapLocked(false);
}

void ConnectionButton::tapped() {
    if (!m_view.enabled(m_tapLocked)) return;
    auto* container = m_watch.container();
    if (!container) return;
    switch (m_view.action) {
        case ConnectionWindowView::Action::connectOrPrompt:
            runTapLocked([container, clock = m_clocks.tasks] {
                return connectOrPrompt(*container, clock);
            });
            break;
        case ConnectionWindowView::Action::toggle:
            runTapLocked([container] {
                return connectionNotifierProvider(*container).toggleConnection();
            });
            break;
        case ConnectionWindowView::Action::none: break;
    }
}

void ConnectionButton::runTapLocked(std::function<QCoro::Task<>()> action) {
    if (m_tapLocked) return;
    setTapLocked(true);
    QPointer<ConnectionButton> self(this);
    runFor(this, settlingAfter(std::move(action), [self] {
               if (self) self->releaseIfSettled();
           }));
}

QCoro::Task<> ConnectionButton::connectOrPrompt(Container& c, std::shared_ptr<TaskClock> clock) {
    auto& mode = ConfigOptions::serviceMode().get(c);
    // A failed write keeps the old mode; the connect goes on.
    if (mode.state() != ServiceMode::tun) co_await mode.update(ServiceMode::tun);

    const auto& current = activeProfileProvider(c).state();
    if (!(current.hasValue() && current.value().has_value())) {
        co_await subscriptionNotifierProvider(c).recheck();
        auto& rebuilt = activeProfileProvider(c);
        rebuilt.invalidate();
        const auto next = co_await withinTimeLimit(rebuilt.future(), kProfileWait, clock);
        // A time-out or a failed load counts as no profile.
        if (!(next && *next && (*next)->has_value())) {
            co_await c.get<DialogNotifier>().showNoActiveProfile();
            co_return;
        }
    }

    // Awaited into a local first: GCC 12 mishandles a co_await inside a condition.
    const bool goOn = co_await c.get<DialogNotifier>().showExperimentalFeatureNotice();
    if (!goOn) co_return;
    co_await connectionNotifierProvider(c).toggleConnection();
}

// Laid out by hand: the title sits 20 below the picture, over the bottom of
// the room the picture keeps for its shadow.
int ConnectionButton::titleTop() const {
    return ConnectionWindow::kShadowRoom.top() + m_window->scene()->height() + kTitleGap;
}

QSize ConnectionButton::sizeHint() const {
    const int width = std::max({m_window->width(), m_title->sizeHint().width(),
                                m_subtitle->sizeHint().width()});
    const int textBottom =
        titleTop() + m_title->sizeHint().height() + kSubtitleGap + m_subtitle->sizeHint().height();
    return {width, std::max(m_window->height(), textBottom)};
}

QSize ConnectionButton::minimumSizeHint() const { return sizeHint(); }

void ConnectionButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_window->move((width() - m_window->width()) / 2, 0);
    const int titleHeight = m_title->sizeHint().height();
    m_title->setGeometry(0, titleTop(), width(), titleHeight);
    m_subtitle->setGeometry(0, titleTop() + titleHeight + kSubtitleGap, width(),
                            m_subtitle->sizeHint().height());
}

void ConnectionButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) update();
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

}  // namespace quillon
