#include "features/auto_start/notifier/auto_start_notifier.hpp"

#include "core/app_info/app_info.hpp"
#include "core/widget/widget_task.hpp"
#include "pelmarkcore/host_channels.hpp"

#include <QPointer>

namespace quillon {

AutoStartNotifier::AutoStartNotifier(Container& c, std::shared_ptr<TaskClock> clock)
    : AsyncNotifier(c), m_clock(std::move(clock)) {}

QString AutoStartNotifier::describeState() const {
    if (state().isLoading()) return QStringLiteral("loading");
    if (state().hasError()) return state().error().toString();
    return state().value() ? QStringLiteral("true") : QStringLiteral("false");
}

Fallible<bool> AutoStartNotifier::build() {
    auto& info = watch<AppInfo>();
    if (!info.state().hasValue())
        throw FailureException(PlainError{QStringLiteral("the application info is not loaded")});
    const bool on = co_await isEnabled();
    logger().info(QStringLiteral("auto start is [%1]")
                      .arg(on ? QStringLiteral("Enabled") : QStringLiteral("Disabled")));
    scheduleRecheck();
    co_return on;
}

QCoro::Task<bool> AutoStartNotifier::isEnabled() {
    const auto channel =
        container().get<HostChannels>().methodChannel(QString::fromLatin1(kChannel));
    const auto answer = co_await channel.call(QString::fromLatin1(kIsEnabled));
    if (!answer.isSuccess() || !answer.value().isValid())
        throw FailureException(PlainError{QStringLiteral("the launch-at-login query returned no answer")});
    co_return answer.value().toBool();
}

void AutoStartNotifier::scheduleRecheck() {
    // Replacing the handle cancels the timer of an earlier build.
    m_timer = m_clock->schedule(recheckPeriod, [self = QPointer<AutoStartNotifier>(this)] {
        if (!self) return;
        self->scheduleRecheck();
        runFor(self, self->updateStatus(), [](bool) {});
    });
}

QCoro::Task<bool> AutoStartNotifier::updateStatus() {
    logger().debug(QStringLiteral("update auto start status"));
    QPointer<AutoStartNotifier> self(this);
    const bool on = co_await isEnabled();
    if (self) self->setValue(on);
    co_return on;
}

}  // namespace quillon
