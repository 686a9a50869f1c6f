#include "features/home/widget/connection_button.hpp"

#include "core/utils/detached_task.hpp"
#include "core/utils/wakeup.hpp"
#include "features/auth/notifier/subscription_notifier.hpp"
#include "features/common/notifier/dialog_notifier.hpp"
#include "features/common/widget/fade_text.hpp"
#include "features/common/widget/theme_colors.hpp"
#include "features/connection/notifier/connection_notifier.hpp"
#include "features/home/widget/connection_window.hpp"
#include "features/profile/notifier/active_profile.hpp"
#include "features/proxy/notifier/active_proxy_notifier.hpp"
#include "features/settings/data/config_options.hpp"

#include <QEvent>
#include <QVBoxLayout>

namespace quillon {

namespace {

using ServiceModeHolder = PreferencesNotifier<ServiceMode, QString>;

// The task's result, or none when `limit` passed first; a late result is
// dropped.
template <class T>
QCoro::Task<std::optional<T>> withinTime(QCoro::Task<T> task, TaskClock& clock,
                                         std::chrono::milliseconds limit) {
    struct Shared {
        std::optional<T> value;
        std::shared_ptr<Wakeup> done = Wakeup::make();
    };
    auto shared = std::make_shared<Shared>();
    auto run = [](QCoro::Task<T> t, std::shared_ptr<Shared> s) -> QCoro::Task<> {
        try {
            s->value = co_await std::move(t);
        } catch (...) {
        }
        if (!s->done->fired()) s->done->fire();
    };
    detach(run(std::move(task), shared));
    const auto alarm = clock.schedule(limit, [shared] {
        if (!shared->done->fired()) shared->done->fire();
    });
    co_await *shared->done;
    co_return shared->done->fired() ? shared->value : std::nullopt;
}

}  // namespace

ConnectionButton::ConnectionButton(Container& container, ConnectionButtonClocks clocks, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_clocks(std::move(clocks)),
      m_connection(connectionNotifierProvider(container)),
      m_serviceMode(ConfigOptions::serviceMode().get(container)),
      m_view(ConnectionWindowView::of({}, true, 0)),
      m_window(new ConnectionWindow(m_clocks.animation, this)),
      m_title(new FadeText(m_clocks.animation, kTextFade, false, this)),
      m_subtitle(new FadeText(m_clocks.animation, kTextFade, false, this)) {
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
    m_subtitle->setColor(
        [](const QPalette& p) { return theme_colors::withAlpha(theme_colors::onSurface(p), 0.55); });
    // The button already carries the title for assistive technology.
    m_title->setAccessibleName({});
    m_subtitle->setAccessibleName({});

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_window, 0, Qt::AlignHCenter);
    // The picture's shadow room already gives part of the gap of 20.
    column->addSpacing(20 - ConnectionWindow::kShadowRoom.bottom() + 24);
    column->addWidget(m_title);
    column->addSpacing(2);
    column->addWidget(m_subtitle);

    connect(m_window, &QAbstractButton::clicked, this, &ConnectionButton::tapped);
    connect(&m_connection, &Holder::changed, this, &ConnectionButton::connectionChanged);
    connect(&m_serviceMode, &Holder::changed, this, &ConnectionButton::redraw);
    m_watch.push_back(container.watch(m_connection));
    m_watch.push_back(container.watch(m_serviceMode));
    m_lastStatus = m_connection.state();
    redraw();
}

ConnectionButton::~ConnectionButton() = default;

void ConnectionButton::connectionChanged() {
    const auto& status = m_connection.state();
    if (m_lastStatus != status) {
        m_lastStatus = status;
        if (ConnectionWindowView::settled(status)) setTapLocked(false);
    }
    redraw();
}

void ConnectionButton::redraw() {
    const bool tun = static_cast<ServiceModeHolder&>(m_serviceMode).state() == ServiceMode::tun;
    int delay = 0;
    if (tun) {
        if (m_proxy) disconnect(m_proxy, nullptr, this, nullptr);
        m_proxy = nullptr;
        m_proxyWatch = {};
    } else {
        if (!m_proxy) {
            auto& proxy = m_container.get<ActiveProxyNotifier>();
            m_proxy = &proxy;
            m_proxyWatch = m_container.watch(proxy);
            connect(&proxy, &Holder::changed, this, &ConnectionButton::redraw);
        }
        const auto& state = static_cast<ActiveProxyNotifier*>(m_proxy)->state();
        if (state.hasValue()) delay = state.value().urltestdelay();
    }
    m_view = ConnectionWindowView::of(m_connection.state(), tun, delay);
    m_window->show(m_view.state, m_view.enabled(m_tapLocked), m_view.title);
    m_title->setText(m_view.title);
    m_subtitle->setText(m_view.subtitle);
}

void ConnectionButton::setTapLocked(bool locked) {
    if (m_tapLocked == locked) return;
    m_tapLocked = locked;
    Q_EMIT tapLockChanged(locked);
    redraw();
}

void ConnectionButton::tapped() {
    if (!m_view.enabled(m_tapLocked)) return;
    QPointer<ConnectionButton> self(this);
    switch (m_view.action) {
        case ConnectionWindowView::Action::connectOrPrompt:
            detach(runTapLocked(self, [self] { return connectOrPrompt(self); }));
            break;
        case ConnectionWindowView::Action::toggle:
            detach(runTapLocked(self, [&connection = m_connection] {
                return connection.toggleConnection();
            }));
            break;
        case ConnectionWindowView::Action::none: break;
    }
}

QCoro::Task<> ConnectionButton::runTapLocked(QPointer<ConnectionButton> button,
                                             std::function<QCoro::Task<>()> action) {
    if (!button || button->m_tapLocked) co_return;
    button->setTapLocked(true);
    std::exception_ptr error;
    try {
        co_await action();
    } catch (...) {
        error = std::current_exception();
    }
    if (button && ConnectionWindowView::settled(button->m_connection.state()))
        button->setTapLocked(false);
    if (error) std::rethrow_exception(error);
}

QCoro::Task<> ConnectionButton::connectOrPrompt(QPointer<ConnectionButton> button) {
    if (!button) co_return;
    Container& c = button->m_container;
    const auto clock = button->m_clocks.tasks;

    auto& mode = ConfigOptions::serviceMode().get(c);
    if (mode.state() != ServiceMode::tun) co_await mode.update(ServiceMode::tun);
    if (!button) co_return;

    auto& profile = activeProfileProvider(c);
    const auto& current = profile.state();
    if (!(current.hasValue() && current.value().has_value())) {
        co_await subscriptionNotifierProvider(c).recheck();
        if (!button) co_return;
        auto& rebuilt = activeProfileProvider(c);
        rebuilt.invalidate();
        const auto next = co_await withinTime(rebuilt.future(), *clock, kProfileWait);
        if (!button) co_return;
        if (!(next && *next && (*next)->has_value())) {
            co_await c.get<DialogNotifier>().showNoActiveProfile();
            co_return;
        }
    }

    const bool goOn = co_await c.get<DialogNotifier>().showExperimentalFeatureNotice();
    if (!goOn || !button) co_return;
    co_await connectionNotifierProvider(c).toggleConnection();
}

void ConnectionButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}

}  // namespace quillon
