/*
 * Sends launch-at-login calls over the host's method channel and turns an error or missing reply
 * into a FailureException. The public methods pass the messenger to free coroutines: turn() asks
 * through askEnabled() first, and both go through call(), which sorts the replies.
 */
#include "features/auto_start/data/launch_at_login_channel_client.hpp"

#include "core/model/failure.hpp"
#include "pelmarkcore/host_call_error.hpp"

#include "ui_engine/method_channel.hpp"

namespace quillon {
namespace {

QCoro::Task<QVariant> call(std::shared_ptr<platform::BinaryMessenger> messenger, QString method,
                           QVariant arguments = {}) {
    const platform::MethodChannel channel(messenger,
                                          QString::fromLatin1(LaunchAtLoginChannelClient::kChannel));
    const platform::MethodResponse response = co_await channel.call(method, arguments);
    if (response.isError())
        throw FailureException(HostCallError{response.error().code, response.error().message});
    if (response.isNotImplemented())
        throw FailureException(PlainError{
            QStringLiteral("No implementation found for method %1 on channel %2")
                .arg(method, channel.name())});
    // A successful reply may still hold an invalid variant; a caller that needs a value checks for
    // it, as askEnabled() does.
    co_return response.value();
}

}  // namespace

namespace {

QCoro::Task<bool> askEnabled(std::shared_ptr<platform::BinaryMessenger> messenger) {
    const QVariant answer = co_await call(std::move(messenger), QStringLiteral("isEnabled"));
    if (!answer.isValid())
        throw FailureException(
            PlainError{QStringLiteral("the launch at login query returned no answer")});
    // The type is checked because toBool() would convert a wrong answer quietly: the integer 1 or
    // the text "no" would both read as true.
    if (answer.typeId() != QMetaType::Bool)
        throw FailureException(
            PlainError{QStringLiteral("the launch at login query returned no boolean")});
    co_return answer.toBool();
}

// Only the messenger is used after the first wait: the client may be gone
// by then.
QCoro::Task<> turn(std::shared_ptr<platform::BinaryMessenger> messenger, bool on) {
    const bool enabled = co_await askEnabled(messenger);
    // With the setting already on, enable() ends after the query and sends nothing. The reply's
    // value is dropped; only a failure matters here.
    if (enabled != on) co_await call(messenger, QStringLiteral("setEnabled"), QVariant(on));
}

}  // namespace

QCoro::Task<bool> LaunchAtLoginChannelClient::isEnabled() {
    return askEnabled(m_messenger);
}

QCoro::Task<> LaunchAtLoginChannelClient::enable() {
    return turn(m_messenger, true);
}

QCoro::Task<> LaunchAtLoginChannelClient::disable() {
    return turn(m_messenger, false);
}

}  // namespace quillon
