/*
 * Publishes deep links as notifier state. After creation, a queued start() waits for the launch
 * link, publishes it if it has text, and only then listens for later links. Both sources go
 * through emitLink(), which logs a shortened form but publishes the whole link.
 */
#include "core/router/deep_linking/my_app_links.hpp"

#include "core/router/auto_disposed.hpp"
#include "core/router/deep_linking/deep_link_component.hpp"

#include <QTimer>
#include <QUrl>

namespace quillon {

MyAppLinks::~MyAppLinks() = default;

QString MyAppLinks::loggable(const QString& link) {
    const QUrl url(link);
    if (!url.isValid()) return QStringLiteral("<unreadable link>");
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

void MyAppLinks::created() {
    // Whoever made the holder connects to it first.
    QTimer::singleShot(0, this, [this] { start(); });
}

Flow<> MyAppLinks::start() {
    auto& component = container().get<DeepLinkComponent>();
    const auto launch = co_await component.launchLink();
    if (launch && !launch->isEmpty()) {
        // Remembered before listening begins, because the listener below compares against it.
        m_launchLink = launch;
        emitLink(*launch);
    }
    m_later = component.laterLinks().listen(StreamSink<QString>{
        [this](const QString& link) {
            // Compares the full text, query included, and drops a match however late it arrives.
            if (m_launchLink && link == *m_launchLink) return;
            emitLink(link);
        },
        [](const Failure& error, const QString& stackTrace) {
            Logger::logUncaughtError(error, stackTrace);
        },
        {}});
}

void MyAppLinks::emitLink(const QString& link) {
    logger().info(QStringLiteral("deep link received [%1]").arg(loggable(link)));
    setState(std::optional(link));
}

MyAppLinks& myAppLinksProvider(Container& c) { return autoDisposed<MyAppLinks>(c); }

}  // namespace quillon
