/*
 * Asks the host for the launch link with one method call and turns its event channel into a stream
 * of later links. Both paths accept only string values, and without a messenger they yield no link
 * and an empty subscription.
 */
#include "core/router/deep_linking/deep_link_component.hpp"

#include "ui_engine/event_channel.hpp"
#include "ui_engine/method_channel.hpp"

namespace quillon {

Flow<std::optional<QString>> DeepLinkComponent::launchLink() {
    if (!m_messenger) co_return std::nullopt;
    const platform::MethodChannel channel(m_messenger, QString::fromLatin1(kMethodChannel));
    const auto response = co_await channel.call(QString::fromLatin1(kLaunchLinkMethod));
    if (!response.isSuccess()) co_return std::nullopt;
    const QVariant value = response.value();
    // A successful reply can still hold no text, such as a null value; that counts as no link.
    if (value.typeId() != QMetaType::QString) co_return std::nullopt;
    co_return value.toString();
}

Stream<QString> DeepLinkComponent::laterLinks() {
    // Captures the messenger rather than this, so the stream does not depend on the component's
    // lifetime.
    return Stream<QString>([messenger = m_messenger](StreamSink<QString> sink) {
        if (!messenger) return Subscription();
        auto channel = std::make_shared<platform::EventChannel>(messenger,
                                                                QString::fromLatin1(kEventChannel));
        channel->listen(
            {},
            [data = sink.data](const QVariant& event) {
                if (data && event.typeId() == QMetaType::QString) data(event.toString());
            },
            [error = sink.error](const platform::MethodError& e) {
                // An error without a message still keeps its separator: code "x" becomes "x: ".
                if (error) error(Failure(PlainError{e.code + QStringLiteral(": ") + e.message.value_or(QString())}), {});
            },
            sink.done);
        // The closure shares ownership of the channel, which keeps it alive until the subscription
        // lets go of it.
        return Subscription([channel] { channel->cancel(); });
    });
}

}  // namespace quillon
