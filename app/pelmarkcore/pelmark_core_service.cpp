/*
 * Drives the engine through its two clients and the VPN tunnel through the host's method channel.
 * init() comes first: it hooks the host's calls, sets up the engine and, on success, opens the log
 * and status subscriptions and raises the restart signal. start() and restart() build one
 * configuration text, write it to the working directory and hand the same text to the host.
 * Statuses from these methods and from host events meet in setStatus(), which stores the latest
 * and broadcasts it. Callbacks that may outlive the service hold a QPointer and check it before
 * use.
 */
#include "pelmarkcore/pelmark_core_service.hpp"

#include "core/device/device_fingerprint_repository.hpp"
#include "core/directories/app_directories.hpp"
#include "core/model/broadcast.hpp"
#include "core/model/grpc_error.hpp"
#include "core/notification/in_app_notification_controller.hpp"
#include "core/preferences/debug_mode_notifier.hpp"
#include "core/utils/off_ui_thread.hpp"
#include "core/utils/private_files.hpp"
#include "pelmarkcore/core_interface/lazy_core_interface.hpp"
#include "pelmarkcore/host_call_error.hpp"
#include "pelmarkcore/host_channels.hpp"
#include "pelmarkcore/init_signal.hpp"
#include "pelmarkcore/mac_tunnel_config.hpp"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <utility>

namespace quillon {

namespace {

// The gRPC status code of a service that cannot be reached. changeOptions() treats it as an engine
// that is not running, not as a failure.
constexpr int kUnavailable = 14;

// Keys of m_subscriptions. stopListenSingle() matches by prefix, so a key must not be the
// beginning of another one, or stopping the first would stop both.
const QString kStatusListenerKey = QStringLiteral("macStatusListener");
const QString kLogListenerKey = QStringLiteral("fgLogListener");

CoreLogLevel apiLogLevel(LogLevel level) {
    switch (level) {
        case LogLevel::trace:
            return CoreLogLevel::trace;
        case LogLevel::debug:
            return CoreLogLevel::debug;
        case LogLevel::info:
            return CoreLogLevel::info;
        case LogLevel::warn:
            return CoreLogLevel::warning;
        case LogLevel::error:
            return CoreLogLevel::error;
        case LogLevel::fatal:
        case LogLevel::panic:
            return CoreLogLevel::fatal;
    }
    // Reached only by a value outside the levels listed above.
    return CoreLogLevel::warning;
}

const LoggerLevel& loggerLevel(CoreLogLevel level) {
    switch (level) {
        case CoreLogLevel::debug:
            return LoggerLevel::debug;
        case CoreLogLevel::warning:
            return LoggerLevel::warning;
        case CoreLogLevel::error:
        case CoreLogLevel::fatal:
            return LoggerLevel::error;
        // Trace and info both end here, so the engine's trace lines are logged at info.
        default:
            return LoggerLevel::info;
    }
}

// Engine texts may quote the options document, whose WARP members hold
// credentials; such a text is withheld.
QString withoutCredentials(const QString& text) {
    // The text is replaced as a whole, not just the part around the match.
    return text.contains(QLatin1String("wireguard-config")) ? QStringLiteral("[redacted]") : text;
}

// Only a gRPC error with a message is rebuilt, and it keeps its code, so isUnavailable() gives the
// same answer before and after. Other failures pass through as they are.
Failure withoutCredentials(const Failure& error) {
    const auto* grpc = error.as<GrpcError>();
    if (!grpc || !grpc->message) return error;
    return GrpcError{grpc->code, withoutCredentials(*grpc->message)};
}

bool isUnavailable(const Failure& error) {
    const auto* grpc = error.as<GrpcError>();
    return grpc && grpc->code == kUnavailable;
}

// The host's message of an error answer, or `fallback` when it gave none;
// nothing when the error is not an answer of the host.
std::optional<QString> hostMessage(const Failure& error, const QString& fallback) {
    const auto* answer = error.as<HostCallError>();
    if (!answer) return std::nullopt;
    return answer->message && !answer->message->isEmpty() ? *answer->message : fallback;
}

// A file that cannot be opened throws, so it is never mistaken for an empty configuration.
QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FailureException(
            PlainError{QStringLiteral("cannot read %1: %2").arg(path, file.errorString())});
    return QString::fromUtf8(file.readAll());
}

// Tunnel configurations hold server credentials. The file is written anew at
// every start, and a missing or empty one only means no cached
// configuration: the start does not wait for the disk.
void writeText(const QString& path, const QString& text) {
    PrivateFiles::write(path, text.toUtf8(), PrivateFiles::Durability::cache);
}

// The profile's download beside its configuration file.
QString downloadedPath(const QString& profilePath) {
    // "/p/a.json" gives "/p/a.tmp.json": the five characters of ".json" are cut off first. A path
    // with another ending comes back as it is, and the download is then the profile file itself.
    if (!profilePath.endsWith(QLatin1String(".json"))) return profilePath;
    return profilePath.chopped(5) + QStringLiteral(".tmp.json");
}

// Belongs to the process and not to one service, so a notice still reaches its listeners after the
// service that installed the handler is gone.
Broadcast<std::monostate>& approvalNotices() {
    static Broadcast<std::monostate> notices;
    return notices;
}

}  // namespace

struct PelmarkCoreService::StatusListeners {
    Broadcast<CoreStatus> statuses{true};
};

PelmarkCoreService::PelmarkCoreService(Container& c, LogLevelSource logLevel)
    : PelmarkCoreService(c, getCoreInterface(), std::move(logLevel)) {}

// The link becomes a shared pointer here, which lets setup() keep its own reference while it is
// suspended.
PelmarkCoreService::PelmarkCoreService(Container& c, std::unique_ptr<CoreInterface> core,
                                       LogLevelSource logLevel)
    : Holder(c),
      m_core(std::move(core)),
      m_listeners(std::make_shared<StatusListeners>()),
      m_logLevel(std::move(logLevel)) {
    setReleased(CoreTextFailure{QStringLiteral("the engine service went")});
}

PelmarkCoreService::~PelmarkCoreService() = default;

Flow<> PelmarkCoreService::init() {
    // Without a connected messenger this throws. The error is logged and the engine set-up still
    // goes ahead.
    try {
        attachHostCallHandler();
    } catch (...) {
        auto [error, stackTrace] = currentFailure();
        logger().error(error.toString(), error, stackTrace);
    }
    auto engineSetup = setup();
    const Result<void> result = co_await std::move(engineSetup);
    if (result) {
        logger().info(QStringLiteral("Pelmark-core setup done"));
        container().get<CoreRestartSignal>().restart();
        co_return;
    }
    const QString text = result.error().toString();
    logger().error(text);
    // Watchers get a definite status even when the engine never came up, and they get it before
    // the toast is tried, which may throw.
    setStatus(CoreStopped{});
    try {
        container().get<InAppNotificationController>().showErrorToast(text);
    } catch (...) {
        // No window content yet at start-up: nothing to show the toast on.
    }
}

void PelmarkCoreService::attachHostCallHandler() {
    if (m_hostCallsAnswered) return;
    QPointer<PelmarkCoreService> self(this);
    container().get<HostChannels>().methods().setMethodCallHandler(
        [self](const platform::MethodCall& call, platform::MethodResult result) {
            if (call.method == QLatin1String("systemExtensionNeedsApproval")) {
                if (self)
                    self->logger().info(
                        QStringLiteral("macOS system extension needs user approval"));
                approvalNotices().add(std::monostate{});
            }
            // A call with an unknown name is answered with success as well, so the host gets a
            // reply in either case.
            result.success();
        });
    // Set last: when the channel cannot be made, the exception skips this line and a later call
    // can try again.
    m_hostCallsAnswered = true;
}

// Runs from init() and again from validateConfigByPath() when a first parse gives no answer. A
// repeated run replaces the log listener but leaves an existing status listener alone. An error
// text from the engine and an exception both end as a CoreTextFailure, which m_setupFailure keeps
// until a later engine set-up succeeds.
FallibleFlow<void> PelmarkCoreService::setup() {
    std::optional<Failure> failure;
    try {
        auto loaded = workingDirectories();
        const Directories where = co_await std::move(loaded);
        const bool debug = container().get<DebugModeNotifier>().state();
        // The engine link finishes its set-up even when the service went meanwhile.
        const std::shared_ptr<CoreInterface> core = m_core;
        auto engineSetup = core->setup(where, debug);
        const QString error = co_await std::move(engineSetup);
        // The engine reports success by an empty text.
        if (!error.isEmpty()) {
            m_setupFailure = CoreTextFailure{error};
            co_return fail(CoreTextFailure{error});
        }
        m_setupFailure.reset();
        listenCoreLogs();
        // Sends the current status out again without changing it, so watchers hear from the
        // service after each successful set-up.
        publishStatus();
        ensureHostStatusListener();
    } catch (...) {
        failure = currentFailure().first;
    }
    if (failure) {
        m_setupFailure = CoreTextFailure{failure->toString()};
        co_return fail(CoreTextFailure{failure->toString()});
    }
    co_return {};
}

// Subscribes once: the key in the map marks the listener as present. The key goes in after
// listen(), so if getting the channel or listening throws, it stays absent and the next set-up or
// watcher tries again.
void PelmarkCoreService::ensureHostStatusListener() {
    if (m_subscriptions.contains(kStatusListenerKey)) return;
    QPointer<PelmarkCoreService> self(this);
    auto onError = [self](const Failure& error, const QString& stackTrace) {
        if (self)
            self->logger().error(
                QStringLiteral("Stream error in macStatusListener: ") + error.toString(), error,
                stackTrace);
    };
    auto channel = container().get<HostChannels>().status();
    channel.listen(
        {},
        [self, onError](const QVariant& event) {
            if (!self) return;
            // An event that cannot be turned into a status is logged and dropped. The exception
            // comes before setStatus() is entered, so the last status stays in place.
            try {
                self->setStatus(CoreStatus::fromEvent(event));
            } catch (...) {
                auto [error, stackTrace] = currentFailure();
                onError(error, stackTrace);
            }
        },
        [onError](const platform::MethodError& error) {
            onError(HostCallError{error.code, error.message}, {});
        });
    // Followed for the life of the process: nothing cancels it.
    m_subscriptions.emplace(kStatusListenerKey, std::nullopt);
}

void PelmarkCoreService::setStatus(CoreStatus status) {
    m_status = std::move(status);
    publishStatus();
}

void PelmarkCoreService::publishStatus() {
    m_listeners->statuses.add(m_status);
}

// The host listener is started when someone listens, not when the stream is made. The broadcast's
// stream is captured on its own, so a listener that comes after the service has gone is joined to
// it without touching the service.
Stream<CoreStatus> PelmarkCoreService::watchStatus() {
    QPointer<PelmarkCoreService> self(this);
    auto statuses = m_listeners->statuses.stream();
    return Stream<CoreStatus>([self, statuses](StreamSink<CoreStatus> sink) {
        if (self) {
            try {
                self->ensureHostStatusListener();
            } catch (...) {
                auto [error, stackTrace] = currentFailure();
                // This error does not end the stream. The sink is still joined to the broadcast
                // below, which also carries the statuses that start(), stop() and restart() set
                // themselves.
                if (sink.error) sink.error(error, stackTrace);
            }
        }
        return statuses.listen(std::move(sink));
    });
}

void PelmarkCoreService::listenCoreLogs() {
    // The level is read once for each subscription, so a changed level takes effect only when this
    // method runs again. Without a level source it is warn.
    const LogLevel level = m_logLevel ? m_logLevel() : LogLevel::warn;
    auto client = m_core->fgClient();
    listenSingle(kLogListenerKey,
                 [client, level] { return client->logListener(apiLogLevel(level)); });
}

void PelmarkCoreService::listenSingle(const QString& key,
                                      const std::function<Stream<CoreLogMessage>()>& make) {
    if (m_subscriptions.contains(key)) stopListenSingle(key);
    // The key goes in before listen(), because a stream that fails at once may call the error
    // handler from inside it, and that handler removes the key. The lookup after listen() then
    // finds nothing, and the dead subscription is not stored under a key that looks active.
    m_subscriptions.emplace(key, std::nullopt);
    QPointer<PelmarkCoreService> self(this);
    Subscription subscription = make().listen(StreamSink<CoreLogMessage>{
        [self](const CoreLogMessage& message) {
            if (self) self->logCoreMessage(message);
        },
        [self, key](const Failure& error, const QString& stackTrace) {
            if (!self) return;
            self->logger().error(QStringLiteral("Stream error: ") + error.toString(), error,
                                 stackTrace);
            self->stopListenSingle(key);
        },
        {}});
    if (auto it = m_subscriptions.find(key); it != m_subscriptions.end())
        it->second = std::move(subscription);
}

void PelmarkCoreService::stopListenSingle(const QString& prefix) {
    for (auto it = m_subscriptions.begin(); it != m_subscriptions.end();) {
        if (!it->first.startsWith(prefix)) {
            ++it;
            continue;
        }
        // Taken out first: cancelling may call back into this map.
        std::optional<Subscription> subscription = std::move(it->second);
        it = m_subscriptions.erase(it);
        // An entry without a subscription, such as the placeholder that listenSingle() puts in, is
        // only erased.
        if (subscription) subscription->cancel();
    }
}

void PelmarkCoreService::logCoreMessage(const CoreLogMessage& message) {
    const LoggerLevel& level = loggerLevel(message.level);
    // A message of several lines becomes one log record per line, all at the same level: "a\nb"
    // gives "a" and "b".
    const QStringList pieces = message.message.split(QLatin1Char('\n'));
    for (const QString& piece : pieces) logger().log(level, withoutCredentials(piece));
}

// Turns a failed result into an exception. start() calls this inside its try block and reports it
// as a connection failure; restart() calls it outside one, so there the exception reaches the
// caller.
Flow<QString> PelmarkCoreService::deviceId() {
    auto fingerprint = container().get<DeviceFingerprintRepository>().getOrCreate();
    const Result<QString> id = co_await std::move(fingerprint);
    if (!id) throw FailureException(id.error());
    co_return *id;
}

Flow<Directories> PelmarkCoreService::workingDirectories() {
    auto loaded = container().get<AppDirectories>().future();
    const Result<Directories> directories = co_await std::move(loaded);
    if (!directories) throw FailureException(directories.error());
    co_return *directories;
}

// The configuration travels as text, not as the path of the file that buildMacConfigContent()
// wrote.
QVariantMap PelmarkCoreService::startArguments(const QString& config, const QString& deviceId,
                                               const QString& name) const {
    return {{QStringLiteral("configContent"), config},
            {QStringLiteral("deviceId"), deviceId},
            {QStringLiteral("name"), name}};
}

// The status is set to starting before any work, and a failure of any of the three steps
// (identifier, configuration, host call) takes it back to stopped. After a success this method
// sets no further status; later ones arrive as host events.
FallibleFlow<void> PelmarkCoreService::start(QString profilePath, QString profileName,
                                             bool isManaged) {
    setStatus(CoreStarting{});
    logger().debug(QStringLiteral("starting"));

    std::optional<Failure> failure;
    try {
        auto identify = deviceId();
        const QString id = co_await std::move(identify);
        auto build = buildMacConfigContent(profilePath, isManaged, id);
        const QString config = co_await std::move(build);
        auto call = container().get<HostChannels>().invoke(QStringLiteral("start"),
                                                           startArguments(config, id, profileName));
        co_await std::move(call);
    } catch (...) {
        failure = currentFailure().first;
    }
    if (!failure) co_return {};
    // Whatever kept the tunnel from starting, the engine is not starting any more.
    setStatus(CoreStopped{});
    // An error answer of the host is reduced to its message. Another failure, such as a profile
    // that cannot be read, is wrapped as it is and keeps its own type.
    if (auto message = hostMessage(*failure, QStringLiteral("failed to start macOS VPN tunnel")))
        co_return fail(ConnectionFailure::unexpected(PlainError{*message}));
    co_return fail(ConnectionFailure::unexpected(*failure));
}

// The status becomes stopped once the host has answered or the call has failed, without waiting
// for a status event. Failures come back as plain text, whatever their source.
FallibleFlow<void> PelmarkCoreService::stop() {
    logger().debug(QStringLiteral("stopping"));
    setStatus(CoreStopping{});

    std::optional<Failure> failure;
    try {
        auto call = container().get<HostChannels>().invoke(QStringLiteral("stop"));
        co_await std::move(call);
    } catch (...) {
        failure = currentFailure().first;
    }
    // A stop that could not be asked for must not leave the status at stopping.
    setStatus(CoreStopped{});
    if (!failure) co_return {};
    if (auto message = hostMessage(*failure, QStringLiteral("failed to stop macOS VPN tunnel")))
        co_return fail(CoreTextFailure{*message});
    co_return fail(CoreTextFailure{failure->toString()});
}

FallibleFlow<void> PelmarkCoreService::restart(QString profilePath, QString profileName,
                                               bool isManaged) {
    logger().debug(QStringLiteral("restarting"));
    // Identifier and configuration are prepared before the host is asked to stop. If either
    // throws, the running tunnel and the published status are left as they were.
    auto identify = deviceId();
    const QString id = co_await std::move(identify);
    auto build = buildMacConfigContent(profilePath, isManaged, id);
    const QString config = co_await std::move(build);
    setStatus(CoreStarting{});

    std::optional<Failure> failure;
    try {
        auto stopCall = container().get<HostChannels>().invoke(QStringLiteral("stop"));
        // The start is requested only after the stop was answered without an error. A failed stop
        // jumps to the handler below and skips the start.
        co_await std::move(stopCall);
        auto startCall = container().get<HostChannels>().invoke(
            QStringLiteral("start"), startArguments(config, id, profileName));
        co_await std::move(startCall);
    } catch (...) {
        failure = currentFailure().first;
    }
    if (!failure) co_return {};
    if (auto message = hostMessage(*failure, QStringLiteral("failed to restart macOS VPN tunnel")))
        co_return fail(CoreTextFailure{*message});
    // Only an error answer of the host becomes a failed result; anything else is thrown on with
    // its own type.
    throw FailureException(*failure);
}

// The settings go to fgClient first, and to bgClient only when the first could be reached and
// accepted them. An unreachable engine at either step ends the method with success and a debug
// line. Another call error is thrown, and a non-zero messageType from the first client comes back
// as a failure.
FallibleFlow<void> PelmarkCoreService::changeOptions(SingboxConfigOption options) {
    logger().debug(QStringLiteral("changing options"));
    // Encoded once: both clients get the same text.
    const QString text = QString::fromStdString(options.toJsonText());

    std::optional<Failure> unavailable;
    {
        const auto client = m_core->fgClient();
        auto call = client->changePelmarkSettings(text);
        const auto answer = co_await std::move(call);
        if (!answer && !isUnavailable(answer.error()))
            throw FailureException(withoutCredentials(answer.error()));
        if (!answer) {
            unavailable = answer.error();
        } else if (answer->messageType != 0) {
            co_return fail(CoreTextFailure{answer->messageTypeName + QLatin1Char(' ') +
                                           withoutCredentials(answer->message)});
        }
    }
    if (!unavailable) {
        const auto client = m_core->bgClient();
        auto call = client->changePelmarkSettings(text);
        const auto answer = co_await std::move(call);
        if (!answer && !isUnavailable(answer.error()))
            throw FailureException(withoutCredentials(answer.error()));
        if (!answer) unavailable = answer.error();
    }
    if (unavailable)
        logger().debug(QStringLiteral("background core is not started yet! ") +
                       unavailable->toString());
    co_return {};
}

// Asks the engine once and, if that brings no answer, sets the engine up again and asks a second
// time; an error of the second call is thrown. A non-zero code inside an answer is a verdict on
// the configuration, so it is returned as a failure without another attempt.
FallibleFlow<void> PelmarkCoreService::validateConfigByPath(QString configPath, QString tempPath) {
    const CoreParseRequest request{{}, configPath, tempPath, false};

    std::optional<Result<CoreResponse>> answer;
    try {
        const auto client = m_core->fgClient();
        auto call = client->parse(request);
        auto first = co_await std::move(call);
        // A call that came back with an error leaves `answer` empty, which leads to the same
        // second attempt as an exception.
        if (first) answer = std::move(first);
    } catch (...) {
        // Not set up yet: handled below like an engine that cannot be reached.
    }
    if (!answer) {
        auto again = setup();
        // The result is not checked here: the second parse decides the outcome, and setup() has
        // already noted a failure in m_setupFailure.
        const Result<void> ignored = co_await std::move(again);
        (void)ignored;
        const auto client = m_core->fgClient();
        auto call = client->parse(request);
        auto second = co_await std::move(call);
        if (!second) throw FailureException(second.error());
        answer = std::move(second);
    }
    // The first star opens the optional, the second the Result in it. Both hold a value here,
    // since failed results are never stored.
    const CoreResponse& response = **answer;
    if (response.code != 0)
        co_return fail(CoreTextFailure{response.codeName + QLatin1Char(' ') + response.message});
    co_return {};
}

Flow<WarpGenerationResult> PelmarkCoreService::generateWarpConfig(QString licenseKey,
                                                                  QString previousAccessToken,
                                                                  QString previousAccountId) {
    logger().debug(QStringLiteral("generating warp config"));
    const auto client = m_core->fgClient();
    // The last two arguments change places: this method takes the token before the account, the
    // client takes the account before the token. Both are QString, so the compiler would not
    // notice a mix-up.
    auto call = client->generateWarpConfig(licenseKey, previousAccountId, previousAccessToken);
    const auto answer = co_await std::move(call);
    if (!answer) throw FailureException(answer.error());
    co_return *answer;
}

FallibleFlow<void> PelmarkCoreService::urlTest(QString groupTag) {
    logger().debug(QStringLiteral("url test"));
    std::optional<std::pair<Failure, QString>> error;
    std::optional<CoreResponse> response;
    try {
        const auto client = m_core->bgClient();
        auto call = client->urlTest(groupTag);
        const auto answer = co_await std::move(call);
        // Thrown inside the try block so that a failed result and an exception of the client take
        // one path: a single log line, then the same failure and stack trace thrown to the caller.
        if (!answer) throw FailureException(answer.error());
        response = *answer;
    } catch (...) {
        error = currentFailure();
    }
    if (error) {
        logger().error(QStringLiteral("error in url test: ") + error->first.toString(),
                       error->first, error->second);
        throw FailureException(error->first, error->second);
    }
    // The call itself worked, but the engine answered with an error code; that is a failed result
    // and not an exception.
    if (response->code != 0)
        co_return fail(CoreTextFailure{response->codeName + QLatin1Char(' ') + response->message});
    co_return {};
}

Stream<OutboundGroups> PelmarkCoreService::watchActiveGroups() {
    QPointer<PelmarkCoreService> self(this);
    // The body runs when someone listens, so the checks below see the state at that moment and not
    // at the time the stream was made.
    return Stream<OutboundGroups>([self](StreamSink<OutboundGroups> sink) -> Subscription {
        if (!self) return {};
        self->logger().info(QStringLiteral("watching active groups"));
        if (!self->m_core->isInitialized()) {
            self->logger().debug(
                QStringLiteral("core is not initialized, returning empty group stream"));
            // Before the engine is set up the stream ends at once without data. It does not wait
            // for the engine, so a listener has to listen again later.
            if (sink.done) sink.done();
            return {};
        }
        // The last groups seen go out before the engine is asked, so a new listener has a value
        // even while the engine's first message is pending or when the call fails.
        if (sink.data) sink.data(self->m_lastGroups);
        try {
            const auto groups = self->m_core->bgClient()->mainOutboundsInfo();
            return groups.listen(StreamSink<OutboundGroups>{
                [self, deliver = sink.data](const OutboundGroups& items) {
                    // The groups are remembered for the next listener, which needs the service.
                    // Delivery to the present listener does not, so it goes on after the service
                    // has gone.
                    if (self) self->m_lastGroups = items;
                    if (deliver) deliver(items);
                },
                sink.error, sink.done});
        } catch (...) {
            auto [error, stackTrace] = currentFailure();
            self->logger().error(
                QStringLiteral("error watching active groups: ") + error.toString(), error,
                stackTrace);
            if (sink.error) sink.error(error, stackTrace);
            return {};
        }
    });
}

Stream<std::monostate> PelmarkCoreService::systemExtensionNeedsApproval() {
    return approvalNotices().stream();
}

Flow<bool> PelmarkCoreService::isMacOSSystemExtensionEnabled() {
    const auto answer = co_await checkSystemExtensionEnabled();
    // An unknown state counts as enabled: an empty answer gives true, while a real false stays
    // false. Callers that must tell the two apart use checkSystemExtensionEnabled().
    co_return answer.value_or(true);
}

Flow<std::optional<bool>> PelmarkCoreService::checkSystemExtensionEnabled() {
    QVariant answer;
    try {
        auto call =
            container().get<HostChannels>().invoke(QStringLiteral("checkSystemExtensionEnabled"));
        answer = co_await std::move(call);
    } catch (...) {
        co_return std::nullopt;
    }
    // The type is checked first because toBool() also converts other values: an empty QVariant
    // would come out as false and look like a real answer.
    if (answer.typeId() != QMetaType::Bool) co_return std::nullopt;
    co_return answer.toBool();
}

// Tries three sources in order: the download beside the profile, the file the engine generates,
// and the profile itself. The first two are accepted only when they look like a full tunnel
// configuration; the profile is taken without that test. Whichever wins is prepared for the
// tunnel, written to current-config.json and returned as text.
Flow<QString> PelmarkCoreService::buildMacConfigContent(QString profilePath, bool isManaged,
                                                        QString deviceId) {
    auto loaded = workingDirectories();
    const Directories directories = co_await std::move(loaded);
    const QString output =
        QDir(directories.workingDir).filePath(QStringLiteral("current-config.json"));
    // std::exchange sets the flag and gives its old value, so leftovers are removed at this
    // service's first build only, before it writes the file.
    if (!std::exchange(m_tunnelLeftoversRemoved, true)) PrivateFiles::removeLeftovers(output);

    // Reading, preparing and writing the configuration is file work and JSON
    // on texts of their own: it runs off the UI thread, one step after the
    // other as before.
    const auto prepareInto = [output, isManaged, deviceId](QString source, bool whole) {
        return offUiThread([=]() -> std::optional<QString> {
            if (whole && !QFile::exists(source)) return std::nullopt;
            const QString prepared = MacTunnelConfig::prepare(readText(source), isManaged, deviceId);
            // Tested before the write, so a rejected text does not replace what the output file
            // holds.
            if (whole && !MacTunnelConfig::looksLikeFullTunnelConfig(prepared)) return std::nullopt;
            writeText(output, prepared);
            return prepared;
        });
    };

    auto fromDownload = prepareInto(downloadedPath(profilePath), true);
    auto prepared = co_await std::move(fromDownload);
    if (prepared) {
        logger().info(QStringLiteral("macOS tunnel config source: sibling tmp"));
        co_return *prepared;
    }

    // The engine is given the output path as configPath and the profile as tempPath, and the next
    // step reads the output file. If the engine rejects the profile, the build ends here and does
    // not fall back to the profile's own text.
    auto check = validateConfigByPath(output, profilePath);
    const Result<void> checked = co_await std::move(check);
    if (!checked) throw FailureException(CoreTextFailure{checked.error().toString()});

    // Source and output are the same file here: the generated text is read, prepared and written
    // back in place.
    auto fromEngine = prepareInto(output, true);
    auto generated = co_await std::move(fromEngine);
    if (generated) {
        logger().info(QStringLiteral("macOS tunnel config source: generated runtime"));
        co_return *generated;
    }

    auto fromProfile = prepareInto(profilePath, false);
    const std::optional<QString> fallback = co_await std::move(fromProfile);
    logger().warning(QStringLiteral("macOS tunnel config source fell back to profile json"));
    // The optional holds a value here: with `whole` false the task has no empty return, and a
    // profile that cannot be read throws instead.
    co_return *fallback;
}

}  // namespace quillon
