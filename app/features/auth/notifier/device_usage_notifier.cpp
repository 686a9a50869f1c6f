/*
 * Keeps the signed-in account's device usage loaded and counts down the pause after a manual
 * refresh. Changes of AuthNotifier arrive in onAuthChanged, which clears the state at a sign-out
 * or a change of session and forces a refresh while signed in. refresh lets one runRefresh go at a
 * time, and that one writes its progress, result or error through update. clear raises
 * m_generation, which runRefresh compares after its request, so an answer for an earlier sign-in
 * is dropped.
 */
#include "features/auth/notifier/device_usage_notifier.hpp"

#include "core/http_client/http_error.hpp"
#include "features/auth/data/auth_api.hpp"
#include "features/auth/notifier/auth_notifier.hpp"

#include <QPointer>
#include <QTimer>

namespace quillon {

namespace {
const QString kRefreshFailed = QStringLiteral(u"Не удалось обновить данные об устройствах");
const QString kSessionExpired = QStringLiteral(u"Сессия истекла. Войдите ещё раз.");
constexpr std::chrono::seconds kCooldown{10};
constexpr std::chrono::seconds kTick{1};

}  // namespace

DeviceUsageClock DeviceUsageClock::system() {
    return {
        [] { return DateTime::now(); },
        [](std::chrono::milliseconds period, std::function<void()> tick) {
            // The timer has no parent, so the returned subscription is what ends it. That holds a
            // QPointer, which turns null once the timer is deleted, so a second end does nothing.
            auto* timer = new QTimer();
            timer->setInterval(period);
            QObject::connect(timer, &QTimer::timeout, timer, std::move(tick));
            timer->start();
            // Ended from inside its own tick too, so deleted later.
            return Subscription([timer = QPointer<QTimer>(timer)] {
                if (!timer) return;
                timer->stop();
                timer->deleteLater();
            });
        },
    };
}

DeviceUsageNotifier::DeviceUsageNotifier(Container& c, DeviceUsageClock clock)
    : Notifier(c, DeviceUsageState{}), m_clock(std::move(clock)) {
    setReleased(PlainError{QStringLiteral("the device usage was released")});
}

DeviceUsageNotifier::~DeviceUsageNotifier() = default;

void DeviceUsageNotifier::created() {
    auto& auth = listen<AuthNotifier>([this](AuthNotifier& a) { onAuthChanged(a); });
    if (auth.state().is<AuthSignedIn>()) onAuthChanged(auth);
}

void DeviceUsageNotifier::onAuthChanged(const AuthNotifier& auth) {
    const auto* in = auth.state().as<AuthSignedIn>();
    if (!in) {
        m_session = 0;
        clear();
        return;
    }
    // Another account's numbers must not show, nor a refresh of its land.
    if (in->session != m_session) {
        if (m_session != 0) clear();
        m_session = in->session;
    }
    // Runs also when the session is unchanged, as after a token or e-mail update. It is forced but
    // starts no cooldown, which is kept for manual refreshes.
    refresh(true, false);
}

void DeviceUsageNotifier::update(const std::function<void(DeviceUsageState&)>& change) {
    DeviceUsageState next = state();
    change(next);
    setState(std::move(next));
}

void DeviceUsageNotifier::clear() {
    m_cooldownTimer.cancel();
    // Without this the next sign-in's refresh would join the old request, whose result the new
    // generation drops, and would load nothing.
    m_inFlight.forget();
    ++m_generation;
    setState(DeviceUsageState{});
}

Flow<> DeviceUsageNotifier::refresh(bool force, bool startCooldown) {
    // The guard is skipped while a refresh runs, so a caller can join it and wait for its end even
    // when canRefresh is false.
    if (!m_inFlight.running() && !force && !state().canRefresh()) co_return;
    co_await m_inFlight.run([this, startCooldown] { return runRefresh(startCooldown); });
}

Flow<> DeviceUsageNotifier::runRefresh(bool withCooldown) {
    const quint64 generation = m_generation;
    update([](DeviceUsageState& s) {
        s.isLoading = true;
        s.error.reset();
    });

    std::optional<VpnStatsResponse> stats;
    std::optional<std::pair<Failure, QString>> caught;
    try {
        stats = co_await container().get<AuthApi>().vpnStats();
    } catch (...) {
        caught = currentFailure();
    }
    // Signed out, or signed in anew, while it ran.
    if (generation != m_generation) co_return;

    if (stats) {
        const DateTime now = m_clock.now();
        update([&](DeviceUsageState& s) {
            s.stats = std::move(stats);
            s.isLoading = false;
            s.error.reset();
            s.lastUpdated = now;
        });
        if (withCooldown) startCooldown();
        co_return;
    }

    const auto& [error, trace] = *caught;
    if (const auto* http = error.as<HttpError>()) {
        const auto status = http->status();
        logger().warning(QStringLiteral("device usage refresh failed [status=%1]")
                             .arg(status ? QString::number(*status) : QStringLiteral("null")),
                         error, trace);
        // expireSession sets AuthNotifier to signed out, and onAuthChanged then clears this state,
        // isLoading included, so nothing is written after it. A failure without an HTTP status
        // compares unequal to 401 and goes on below.
        if (status == 401) {
            const QString message = kSessionExpired;
            co_await container().get<AuthNotifier>().expireSession(message);
            co_return;
        }
    } else {
        logger().warning(QStringLiteral("device usage refresh failed"), error, trace);
    }
    // An automatic refresh keeps the numbers shown without a word.
    update([&](DeviceUsageState& s) {
        if (!s.stats || withCooldown)
            s.error = kRefreshFailed;
        else
            s.error.reset();
        s.isLoading = false;
    });
    if (withCooldown) startCooldown();
}

void DeviceUsageNotifier::startCooldown() {
    m_cooldownTimer.cancel();
    update([](DeviceUsageState& s) { s.cooldownRemaining = kCooldown; });
    m_cooldownTimer = m_clock.every(kTick, [this] {
        // Starting at 10, nine ticks publish 9 down to 1; the tenth finds 0 left, ends the timer
        // and publishes 0.
        const auto left = state().cooldownRemaining - kTick;
        if (left > std::chrono::seconds(0)) {
            update([left](DeviceUsageState& s) { s.cooldownRemaining = left; });
            return;
        }
        m_cooldownTimer.cancel();
        update([](DeviceUsageState& s) { s.cooldownRemaining = std::chrono::seconds(0); });
    });
}

}  // namespace quillon
