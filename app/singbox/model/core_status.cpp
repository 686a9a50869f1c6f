/*
 * Turns the host's status events into a CoreStatus, and a stopped status into the connection
 * failure it stands for. An event must be a map whose "status" is one of four words; anything else
 * throws FailureException with the event's text. Only a stopped event has its alert and message
 * read. One table of alert names serves both directions, reading events and writing text.
 */
#include "singbox/model/core_status.hpp"

#include "core/model/overloaded.hpp"
#include "core/model/text_form.hpp"

#include <QJsonDocument>

#include <array>

namespace quillon {

namespace {

// The names as events carry them and as logs show them. A new alert needs a row here: without one
// its name is never recognised in an event and it is written as "unknown".
constexpr std::array<std::pair<CoreAlert, const char*>, 9> kAlerts{{
    {CoreAlert::requestVPNPermission, "requestVPNPermission"},
    {CoreAlert::requestNotificationPermission, "requestNotificationPermission"},
    {CoreAlert::emptyConfiguration, "emptyConfiguration"},
    {CoreAlert::startCommandServer, "startCommandServer"},
    {CoreAlert::createService, "createService"},
    {CoreAlert::startService, "startService"},
    {CoreAlert::alreadyStarted, "alreadyStarted"},
    {CoreAlert::startFailed, "startFailed"},
    {CoreAlert::unknown, "unknown"},
}};

// Never returns, which lets fromEvent end on a call to it without a return value.
[[noreturn]] void refuse(const QString& text) {
    throw FailureException(PlainError{text});
}

// The event as it came, for the refusal text.
QString eventText(const QVariant& event) {
    if (!event.isValid() || event.isNull()) return QStringLiteral("null");
    // Maps and lists become compact JSON. A plain value such as the number 5 makes no JSON
    // document and falls through to its own text.
    const QJsonDocument json = QJsonDocument::fromVariant(event);
    if (!json.isNull()) return QString::fromUtf8(json.toJson(QJsonDocument::Compact));
    return event.toString();
}

// A member that must be a text when present.
std::optional<QString> optionalText(const QVariantMap& map, const char* key) {
    const QVariant value = map.value(QString::fromLatin1(key));
    if (!value.isValid() || value.isNull()) return std::nullopt;
    // Refused instead of converted: a number as the message makes the whole event fail.
    if (value.typeId() != QMetaType::QString)
        refuse(QStringLiteral("the status member \"%1\" is not a text").arg(QLatin1String(key)));
    return value.toString();
}

// Upper and lower case are treated alike, so "StartService" finds startService. None when no row
// matches.
std::optional<CoreAlert> alertNamed(const QString& text) {
    const QString wanted = text.toLower();
    for (const auto& [alert, name] : kAlerts)
        if (QString::fromLatin1(name).toLower() == wanted) return alert;
    return std::nullopt;
}

// Both members are read first, so a message of the wrong type is refused even when there is no
// alert.
CoreStatus stopped(const QVariantMap& event) {
    const auto alertText = optionalText(event, "alert");
    const auto message = optionalText(event, "message");
    // An empty alert counts as no alert; the message is kept.
    if (!alertText || alertText->isEmpty()) return CoreStopped{std::nullopt, message};
    if (auto alert = alertNamed(*alertText)) return CoreStopped{alert, message};
    // An alert without a row keeps its name in the message: "diskFull" with "no space" becomes the
    // unknown alert with "diskFull: no space", and without a message just "diskFull".
    const QString combined = message && !message->isEmpty()
                                 ? *alertText + QStringLiteral(": ") + *message
                                 : *alertText;
    return CoreStopped{CoreAlert::unknown, combined};
}

}  // namespace

QString coreAlertName(CoreAlert alert) {
    for (const auto& [member, name] : kAlerts)
        if (member == alert) return QString::fromLatin1(name);
    return QStringLiteral("unknown");
}

QString toString(CoreAlert alert) {
    return QStringLiteral("CoreAlert.") + coreAlertName(alert);
}

CoreStatus CoreStatus::fromEvent(const QVariant& event) {
    const bool nothing = !event.isValid() || event.isNull();
    if (!nothing && event.typeId() != QMetaType::QVariantMap)
        refuse(QStringLiteral("unexpected status [%1]").arg(eventText(event)));
    // A null event goes on as an empty map, matches no word below and is refused as "unexpected
    // status [null]".
    const QVariantMap map = nothing ? QVariantMap() : event.toMap();
    const QVariant status = map.value(QStringLiteral("status"));
    // A missing or non-text status becomes an empty word, which is refused too. Unlike alerts, the
    // words must match in case.
    const QString word = status.typeId() == QMetaType::QString ? status.toString() : QString();
    if (word == QLatin1String("Stopped")) return stopped(map);
    if (word == QLatin1String("Starting")) return CoreStarting{};
    if (word == QLatin1String("Started")) return CoreStarted{};
    if (word == QLatin1String("Stopping")) return CoreStopping{};
    refuse(QStringLiteral("unexpected status [%1]").arg(eventText(event)));
}

std::optional<ConnectionFailure> CoreStatus::getCoreAlert() const {
    const auto* stop = as<CoreStopped>();
    // A stop without an alert is an ordinary one and gives no failure, like the three other
    // states.
    if (!stop || !stop->alert) return std::nullopt;
    switch (*stop->alert) {
        case CoreAlert::emptyConfiguration:
            return InvalidConfig{stop->message};
        case CoreAlert::requestNotificationPermission:
            return MissingNotificationPermission{stop->message};
        case CoreAlert::requestVPNPermission:
            return MissingVpnPermission{stop->message};
        case CoreAlert::startCommandServer:
        case CoreAlert::createService:
        case CoreAlert::startService:
        case CoreAlert::alreadyStarted:
        case CoreAlert::startFailed:
            // These alerts have no failure type of their own, so the name goes into the text:
            // startService with "port busy" gives "startService - port busy".
            return ConnectionFailure::unexpected(PlainError{
                coreAlertName(*stop->alert) + QStringLiteral(" - ") + textOrNull(stop->message)});
        // Gives no failure; what the host said stays readable in the status message.
        case CoreAlert::unknown:
            break;
    }
    return std::nullopt;
}

QString CoreStatus::toString() const {
    return std::visit(
        Overloaded{
            [](const CoreStopped& s) {
                // Qualified because the member function toString hides the free one for alerts
                // inside this class.
                return QStringLiteral("CoreStatus.stopped(alert: %1, message: %2)")
                    .arg(s.alert ? quillon::toString(*s.alert) : QStringLiteral("null"),
                         textOrNull(s.message));
            },
            [](const CoreStarting&) { return QStringLiteral("CoreStatus.starting()"); },
            [](const CoreStarted&) { return QStringLiteral("CoreStatus.started()"); },
            [](const CoreStopping&) { return QStringLiteral("CoreStatus.stopping()"); },
        },
        member());
}

}  // namespace quillon
