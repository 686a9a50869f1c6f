/*
 * Simulates a system VPN framework inside the process, with saved entries, their connections and
 * scripted faults. The state sits in one Core behind one mutex: calls on entries and connections
 * change it under the lock, then post completions and status steps to a worker thread. There
 * setStatus takes the lock again, applies the step and tells the observers once the lock is
 * released. Each step carries the transition number it was posted under, so a newer transition on
 * the same connection makes it void.
 */
#include "network_extension/simulated_network_extension.hpp"

#include "key_value_store/owner_only_files.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <deque>
#include <map>
#include <mutex>

namespace quillon::platform {

using Operation = SimulatedNetworkExtension::Operation;
using SavedEntry = SimulatedNetworkExtension::SavedEntry;

namespace {
// Declared ahead because Core stores pointers to it, while its own methods need the complete Core.
class SimulatedConnection;
}

// State shared by the extension, its entries and the posted steps. The mutex is not recursive:
// post, complete, takeFailure, find, persist and connectionFor expect the caller to hold it, while
// setStatus and notify lock it themselves and must be called without it.
struct SimulatedNetworkExtension::Core
    : std::enable_shared_from_this<SimulatedNetworkExtension::Core> {
    mutable std::mutex mutex;
    QString file;
    // Null once the extension is being destroyed; post then drops its work.
    QObject* context = nullptr;  // lives on the framework thread

    std::vector<SavedEntry> saved;
    // One connection for each entry id, so entry objects from separate loads share the same
    // status. Removing an entry leaves its connection here, and tunnelStatus can still follow it
    // to disconnected.
    std::map<QString, std::shared_ptr<SimulatedConnection>> connections;
    std::map<int, std::function<void(const StatusChange&)>> observers;
    // Counts up and is not reused, so an ending observation erases just its own observer.
    int nextObserver = 0;

    std::map<Operation, std::deque<TunnelError>> failures;
    std::map<Operation, bool> held;
    std::vector<std::pair<Operation, std::function<void()>>> heldCompletions;
    // Handed back directly by startTunnel, unlike the failures above, which arrive through a
    // completion.
    std::deque<TunnelError> startRefusals;
    std::chrono::milliseconds connectDelay{250};
    std::chrono::milliseconds stopDelay{50};
    // A null element is a scripted answer without data; an empty queue leaves the answer to
    // sendProviderMessage.
    std::deque<std::optional<QByteArray>> providerReplies;

    QList<StartRequest> starts;
    int stops = 0;
    int messages = 0;

    // Runs `work` on the framework thread after `delay`. Call with the lock held.
    void post(std::function<void()> work, std::chrono::milliseconds delay = {}) {
        if (!context) return;
        QObject* ctx = context;
        // Queued even without a delay, because the caller holds the mutex and the work may lock
        // it. Work without a delay runs in the order it was posted. The timer is started from
        // inside the framework thread, whose event loop then fires it.
        QMetaObject::invokeMethod(
            ctx,
            [ctx, delay, work = std::move(work)] {
                if (delay.count() > 0)
                    QTimer::singleShot(delay, ctx, work);
                else
                    work();
            },
            Qt::QueuedConnection);
    }

    // Reports an operation's outcome: a scripted failure, or `apply`'s own.
    // Call with the lock held.
    void complete(Operation op, TunnelCompletion done, std::optional<TunnelError> error) {
        auto report = [done = std::move(done), error] {
            if (done) done(error);
        };
        // The outcome is already fixed here; holding delays only its delivery.
        if (held[op])
            heldCompletions.emplace_back(op, std::move(report));
        else
            post(std::move(report));
    }

    // Uses up the oldest scripted failure for the operation, so two queued failures fail the next
    // two calls and the third goes through.
    std::optional<TunnelError> takeFailure(Operation op) {
        auto& queue = failures[op];
        if (queue.empty()) return std::nullopt;
        TunnelError e = queue.front();
        queue.pop_front();
        return e;
    }

    // The pointer leads into the vector, so use it under the same lock and before entries are
    // added or erased.
    SavedEntry* find(const QString& id) {
        for (auto& e : saved)
            if (e.id == id) return &e;
        return nullptr;
    }

    void persist() const;
    void restore();
    std::shared_ptr<SimulatedConnection> connectionFor(const QString& id);
    void setStatus(const std::shared_ptr<SimulatedConnection>& connection, VpnStatus status,
                   int transition);
    void notify(const std::shared_ptr<TunnelConnection>& connection, VpnStatus status);
};

namespace {

using Core = SimulatedNetworkExtension::Core;

const QString errorDomain = QStringLiteral("NEVPNErrorDomain");

// Disconnecting does not count: a start during a stop begins a new transition, and the stop's
// pending disconnected step is then ignored.
bool isRunning(VpnStatus s) {
    return s == VpnStatus::connecting || s == VpnStatus::connected || s == VpnStatus::reasserting;
}

// Text such as "{}" passes, while "[]" and text that does not parse fail. A missing option is an
// invalid QVariant, not a string, so it fails at the type check.
bool isJsonObject(const QVariant& config) {
    if (config.typeId() != QMetaType::QString) return false;
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(config.toString().toUtf8(), &error);
    return error.error == QJsonParseError::NoError && doc.isObject();
}

// Holds Core weakly because Core's map owns connections, and a strong pointer back would keep both
// alive for good. Once Core is gone, status gives invalid and a start or message gives an error.
// Core's mutex guards the fields here too.
class SimulatedConnection : public TunnelConnection,
                            public std::enable_shared_from_this<SimulatedConnection> {
public:
    explicit SimulatedConnection(std::weak_ptr<Core> core) : m_core(std::move(core)) {}

    VpnStatus status() const override {
        auto core = m_core.lock();
        if (!core) return VpnStatus::invalid;
        std::lock_guard lock(core->mutex);
        return m_status;
    }

    // The result tells only whether the start was accepted; whether the tunnel comes up is
    // reported as status changes. The checks read the saved entry, so enabling an entry object has
    // no effect here until it is saved.
    std::optional<TunnelError> startTunnel(const QVariantMap& options) override {
        auto core = m_core.lock();
        if (!core) return SimulatedNetworkExtension::configurationInvalid();
        std::lock_guard lock(core->mutex);
        const SavedEntry* entry = id.isEmpty() ? nullptr : core->find(id);
        if (!entry) return SimulatedNetworkExtension::configurationInvalid();
        if (!entry->enabled) return SimulatedNetworkExtension::configurationDisabled();
        // Looked at after the entry checks, so a start on an unsaved or disabled entry does not
        // use up a scripted refusal.
        if (!core->startRefusals.empty()) {
            TunnelError e = core->startRefusals.front();
            core->startRefusals.pop_front();
            return e;
        }
        // Recorded before the running check, so a start on a tunnel that is already up is listed
        // too, though it posts no steps.
        core->starts.append({id, options});
        if (isRunning(m_status)) return std::nullopt;
        // On a restored entry's first start this goes from 0 to 1: connecting is posted at once
        // and the outcome 250 ms later by default. A stop while connecting raises it to 2, and the
        // outcome step, still carrying 1, is dropped by setStatus.
        const int t = ++transition;
        // An unusable configuration does not refuse the start; the tunnel goes to connecting and
        // then falls back to disconnected.
        const bool usable = isJsonObject(options.value(QStringLiteral("configContent")));
        // The posted steps share ownership, so the connection outlives them even if its entry is
        // let go. This needs the connection to be held by a shared_ptr.
        auto self = shared_from_this();
        m_up = m_down = 0;
        core->post([core, self, t] { core->setStatus(self, VpnStatus::connecting, t); });
        core->post(
            [core, self, t, usable] {
                core->setStatus(self, usable ? VpnStatus::connected : VpnStatus::disconnected, t);
            },
            core->connectDelay);
        return std::nullopt;
    }

    void stopTunnel() override {
        auto core = m_core.lock();
        if (!core) return;
        std::lock_guard lock(core->mutex);
        // Counts the request even when there is nothing to stop.
        ++core->stops;
        stopLocked(*core);
    }

    // Call with the lock held.
    void stopLocked(Core& core) {
        // A stop while already disconnecting is let through and starts the wait again: the older
        // disconnected step becomes void and a new one follows after stopDelay.
        if (!isRunning(m_status) && m_status != VpnStatus::disconnecting) return;
        const int t = ++transition;
        auto self = shared_from_this();
        auto c = core.shared_from_this();
        core.post([c, self, t] { c->setStatus(self, VpnStatus::disconnecting, t); });
        core.post([c, self, t] { c->setStatus(self, VpnStatus::disconnected, t); }, core.stopDelay);
    }

    bool isTunnelProviderSession() const override { return true; }

    std::optional<TunnelError> sendProviderMessage(
        const QByteArray& message,
        std::function<void(std::optional<QByteArray>)> onReply) override {
        auto core = m_core.lock();
        if (!core) return SimulatedNetworkExtension::configurationInvalid();
        std::lock_guard lock(core->mutex);
        // Reasserting is refused as well, though isRunning counts it as running.
        if (m_status != VpnStatus::connected)
            return TunnelError{errorDomain, 3, QStringLiteral("The VPN session is not connected.")};
        ++core->messages;
        std::optional<QByteArray> reply;
        // A scripted reply goes first, whatever the message says, and leaves the counters as they
        // are.
        if (!core->providerReplies.empty()) {
            reply = core->providerReplies.front();
            core->providerReplies.pop_front();
        } else if (message == "stats") {
            // The totals grow with each request and restart at a new tunnel start: the first reply
            // is "1500,12000", the second "3000,24000".
            m_up += 1500;
            m_down += 12000;
            reply = QByteArray::number(m_up) + ',' + QByteArray::number(m_down);
        }
        // Any other message with no scripted reply gets a null answer, not an error. The callback
        // runs later without the lock, so it may call back in.
        core->post([onReply = std::move(onReply), reply] {
            if (onReply) onReply(reply);
        });
        return std::nullopt;
    }

    QString id;          // empty until the entry is saved
    int transition = 0;  // a newer transition cancels the delayed steps of older ones
    // Code that already holds the mutex reads this directly, since status() would lock it a second
    // time.
    VpnStatus m_status = VpnStatus::invalid;

private:
    std::weak_ptr<Core> m_core;
    qint64 m_up = 0;
    qint64 m_down = 0;
};

// A working copy of one saved entry. The setters change only this copy; saving writes it to Core's
// list and loading overwrites it from there, discarding unsaved edits. The accessors take no lock,
// so one entry object should not be edited while another thread saves or loads it.
class SimulatedEntry : public TunnelEntry {
public:
    SimulatedEntry(std::shared_ptr<Core> core, SavedEntry values,
                   std::shared_ptr<SimulatedConnection> connection)
        : m_core(std::move(core)),
          m_values(std::move(values)),
          m_connection(std::move(connection)) {}

    QString localizedDescription() const override { return m_values.localizedDescription; }
    void setLocalizedDescription(const QString& d) override { m_values.localizedDescription = d; }
    bool isEnabled() const override { return m_values.enabled; }
    void setEnabled(bool enabled) override { m_values.enabled = enabled; }
    std::optional<ProtocolConfiguration> protocolConfiguration() const override {
        return m_values.protocol;
    }
    void setProtocolConfiguration(std::optional<ProtocolConfiguration> p) override {
        m_values.protocol = std::move(p);
    }
    std::shared_ptr<TunnelConnection> connection() const override { return m_connection; }

    void saveToPreferences(TunnelCompletion done) override {
        std::lock_guard lock(m_core->mutex);
        // Taken before anything changes, so a scripted failure leaves the id, the list and the
        // file as they were.
        if (auto e = m_core->takeFailure(Operation::save))
            return m_core->complete(Operation::save, std::move(done), e);
        // The first save gives the entry its id and registers its connection under it, so later
        // loads hand out this same connection instead of making another.
        if (m_values.id.isEmpty()) {
            m_values.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            m_connection->id = m_values.id;
            m_core->connections[m_values.id] = m_connection;
        }
        // An entry that was removed keeps its id, so saving it again takes the second branch and
        // puts it back.
        if (SavedEntry* existing = m_core->find(m_values.id))
            *existing = m_values;
        else
            m_core->saved.push_back(m_values);
        m_core->persist();
        // Only a connection from makeEntry is still invalid here. The step is posted ahead of the
        // completion, so observers hear of disconnected before the save is reported.
        if (m_connection->m_status == VpnStatus::invalid) {
            const int t = ++m_connection->transition;
            auto core = m_core;
            auto connection = m_connection;
            m_core->post(
                [core, connection, t] { core->setStatus(connection, VpnStatus::disconnected, t); });
        }
        m_core->complete(Operation::save, std::move(done), std::nullopt);
    }

    void loadFromPreferences(TunnelCompletion done) override {
        std::lock_guard lock(m_core->mutex);
        if (auto e = m_core->takeFailure(Operation::load))
            return m_core->complete(Operation::load, std::move(done), e);
        // An entry that was never saved, or was removed since, ends in the configuration error and
        // keeps its values.
        const SavedEntry* saved = m_values.id.isEmpty() ? nullptr : m_core->find(m_values.id);
        if (!saved)
            return m_core->complete(Operation::load, std::move(done),
                                    SimulatedNetworkExtension::configurationInvalid());
        m_values = *saved;
        m_core->complete(Operation::load, std::move(done), std::nullopt);
    }

    void removeFromPreferences(TunnelCompletion done) override {
        std::lock_guard lock(m_core->mutex);
        if (auto e = m_core->takeFailure(Operation::remove))
            return m_core->complete(Operation::remove, std::move(done), e);
        // The test for an empty id keeps an unsaved entry from matching anything.
        auto it = std::find_if(
            m_core->saved.begin(), m_core->saved.end(),
            [&](const SavedEntry& e) { return !m_values.id.isEmpty() && e.id == m_values.id; });
        if (it == m_core->saved.end())
            return m_core->complete(Operation::remove, std::move(done),
                                    SimulatedNetworkExtension::configurationInvalid());
        m_core->saved.erase(it);
        m_core->persist();
        // stopTunnel would lock the mutex again and count a stop request that nobody made.
        m_connection->stopLocked(*m_core);
        m_core->complete(Operation::remove, std::move(done), std::nullopt);
    }

private:
    std::shared_ptr<Core> m_core;
    SavedEntry m_values;
    std::shared_ptr<SimulatedConnection> m_connection;
};

// Removes its observer on destruction. The weak pointer lets it outlive the extension, in which
// case there may be nothing left to remove.
class Observation : public StatusObservation {
public:
    Observation(std::weak_ptr<Core> core, int id) : m_core(std::move(core)), m_id(id) {}
    ~Observation() override {
        if (auto core = m_core.lock()) {
            std::lock_guard lock(core->mutex);
            core->observers.erase(m_id);
        }
    }

private:
    std::weak_ptr<Core> m_core;
    int m_id;
};

// Must use the same keys as fromJson. A missing protocol is left out, which keeps it distinct from
// one with empty fields.
QJsonObject toJson(const SavedEntry& e) {
    QJsonObject o{
        {"id", e.id}, {"localizedDescription", e.localizedDescription}, {"enabled", e.enabled}};
    if (e.protocol) {
        const auto& p = *e.protocol;
        o["protocol"] = QJsonObject{
            {"kind",
             p.kind == ProtocolConfiguration::Kind::tunnelProvider ? "tunnelProvider" : "other"},
            {"providerBundleIdentifier", p.providerBundleIdentifier},
            {"providerConfiguration", QJsonObject::fromVariantMap(p.providerConfiguration)},
            {"serverAddress", p.serverAddress}};
    }
    return o;
}

// Missing or mistyped fields become empty or false, and any kind but "tunnelProvider" is read as
// other.
SavedEntry fromJson(const QJsonObject& o) {
    SavedEntry e{o["id"].toString(), o["localizedDescription"].toString(), o["enabled"].toBool(),
                 std::nullopt};
    if (o["protocol"].isObject()) {
        const auto p = o["protocol"].toObject();
        e.protocol = ProtocolConfiguration{
            p["kind"].toString() == "tunnelProvider" ? ProtocolConfiguration::Kind::tunnelProvider
                                                     : ProtocolConfiguration::Kind::other,
            p["providerBundleIdentifier"].toString(),
            p["providerConfiguration"].toObject().toVariantMap(), p["serverAddress"].toString()};
    }
    return e;
}

}  // namespace

// Rewrites the whole list on each change. An empty file name means the entries live in memory
// only.
void Core::persist() const {
    if (file.isEmpty()) return;
    QJsonArray entries;
    for (const auto& e : saved) entries.append(toJson(e));
    // Provider configurations can hold server credentials: owner only.
    QDir().mkpath(QFileInfo(file).absolutePath());
    OwnerOnlySaveFile out(file);
    // Without a temporary the old file stays as it is.
    if (!out.open()) return;
    out.device().write(QJsonDocument(QJsonObject{{"entries", entries}}).toJson());
    out.commit();
}

// Runs in the constructor before the thread starts, hence without the lock. Text that is not JSON
// gives an empty object and so no entries.
void Core::restore() {
    if (file.isEmpty()) return;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return;
    const auto doc = QJsonDocument::fromJson(in.readAll());
    for (const auto& e : doc.object()["entries"].toArray()) {
        SavedEntry entry = fromJson(e.toObject());
        // The id is the key for find and for the connections, so an entry without one is skipped.
        if (!entry.id.isEmpty()) saved.push_back(std::move(entry));
    }
}

// A connection made here starts as disconnected, not invalid, because its entry is already saved;
// observers are not told. Later calls for the same id return the same object.
std::shared_ptr<SimulatedConnection> Core::connectionFor(const QString& id) {
    auto& slot = connections[id];
    if (!slot) {
        slot = std::make_shared<SimulatedConnection>(weak_from_this());
        slot->id = id;
        slot->m_status = VpnStatus::disconnected;
    }
    return slot;
}

void Core::setStatus(const std::shared_ptr<SimulatedConnection>& connection, VpnStatus status,
                     int transition) {
    {
        std::lock_guard lock(mutex);
        // Drops steps of older transitions, and repeats, so observers hear only of real changes.
        if (connection->transition != transition || connection->m_status == status) return;
        connection->m_status = status;
    }
    // Outside the block above because notify locks the same mutex.
    notify(connection, status);
}

void Core::notify(const std::shared_ptr<TunnelConnection>& connection, VpnStatus status) {
    // Works on a copy so that observers run without the lock and may start tunnels, or add and end
    // observations, from inside the callback.
    std::vector<std::function<void(const StatusChange&)>> targets;
    {
        std::lock_guard lock(mutex);
        for (const auto& [id, observer] : observers) targets.push_back(observer);
    }
    for (const auto& observer : targets) observer({connection, status});
}

SimulatedNetworkExtension::SimulatedNetworkExtension(QString file)
    : m_core(std::make_shared<Core>()), m_thread(new QThread) {
    m_core->file = std::move(file);
    m_core->restore();
    // Made here and then moved, since a QObject can be pushed to another thread only from the one
    // it lives in.
    m_core->context = new QObject;
    m_core->context->moveToThread(m_thread);
    m_thread->setObjectName(QStringLiteral("vpn-framework"));
    m_thread->start();
}

// Clearing the context under the lock stops further posts. The lock is released before the wait
// because work still running on the thread may need it, and the context is deleted only after the
// thread has ended. It must not run on the framework thread, which it waits for.
SimulatedNetworkExtension::~SimulatedNetworkExtension() {
    QObject* context;
    {
        std::lock_guard lock(m_core->mutex);
        context = m_core->context;
        m_core->context = nullptr;
        // Held reports are dropped, not delivered. Those of loadAll own entries that own Core, so
        // keeping them would keep Core alive through itself.
        m_core->heldCompletions.clear();
    }
    m_thread->quit();
    m_thread->wait();
    delete context;
    delete m_thread;
}

void SimulatedNetworkExtension::loadAllFromPreferences(EntriesCompletion done) {
    std::lock_guard lock(m_core->mutex);
    std::optional<TunnelError> error = m_core->takeFailure(Operation::loadAll);
    // The list is fixed at the time of the call: entries saved while the completion is held do not
    // appear in it.
    std::vector<std::shared_ptr<TunnelEntry>> entries;
    if (!error)
        for (const auto& e : m_core->saved)
            entries.push_back(
                std::make_shared<SimulatedEntry>(m_core, e, m_core->connectionFor(e.id)));
    m_core->complete(
        Operation::loadAll,
        [done = std::move(done), entries](std::optional<TunnelError> e) {
            // Called without a check, so loadAllFromPreferences needs a callable completion.
            done(e ? std::vector<std::shared_ptr<TunnelEntry>>{} : entries, e);
        },
        error);
}

// Needs no lock, as nothing in Core changes. The connection is invalid and has no id, so a start
// on it is refused until the entry is saved.
std::shared_ptr<TunnelEntry> SimulatedNetworkExtension::makeEntry() {
    return std::make_shared<SimulatedEntry>(m_core, SavedEntry{},
                                            std::make_shared<SimulatedConnection>(m_core));
}

std::unique_ptr<StatusObservation> SimulatedNetworkExtension::observeStatusChanges(
    std::function<void(const StatusChange&)> onChange) {
    std::lock_guard lock(m_core->mutex);
    const int id = m_core->nextObserver++;
    m_core->observers[id] = std::move(onChange);
    // The caller must keep the result, because destroying it ends the observation.
    return std::make_unique<Observation>(m_core, id);
}

void SimulatedNetworkExtension::failNext(Operation operation, TunnelError error) {
    std::lock_guard lock(m_core->mutex);
    m_core->failures[operation].push_back(std::move(error));
}

// Only the report waits: a held save has already changed the list and the file.
void SimulatedNetworkExtension::holdCompletions(Operation operation) {
    std::lock_guard lock(m_core->mutex);
    m_core->held[operation] = true;
}

void SimulatedNetworkExtension::releaseCompletions(Operation operation) {
    std::lock_guard lock(m_core->mutex);
    m_core->held[operation] = false;
    auto& held = m_core->heldCompletions;
    // Posts in the order the reports were held. With save, load, save held, releasing save posts
    // the first and third and leaves the load waiting.
    for (auto it = held.begin(); it != held.end();) {
        if (it->first == operation) {
            m_core->post(std::move(it->second));
            it = held.erase(it);
        } else {
            ++it;
        }
    }
}

int SimulatedNetworkExtension::heldCompletions(Operation operation) const {
    std::lock_guard lock(m_core->mutex);
    return static_cast<int>(std::count_if(m_core->heldCompletions.begin(),
                                          m_core->heldCompletions.end(),
                                          [&](const auto& h) { return h.first == operation; }));
}

void SimulatedNetworkExtension::refuseNextStart(TunnelError error) {
    std::lock_guard lock(m_core->mutex);
    m_core->startRefusals.push_back(std::move(error));
}

// Applies to later starts and reasserts; steps already posted keep the delay they were given.
void SimulatedNetworkExtension::setConnectDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(m_core->mutex);
    m_core->connectDelay = delay;
}

void SimulatedNetworkExtension::setStopDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(m_core->mutex);
    m_core->stopDelay = delay;
}

void SimulatedNetworkExtension::queueProviderReplies(QList<std::optional<QByteArray>> replies) {
    std::lock_guard lock(m_core->mutex);
    for (auto& r : replies) m_core->providerReplies.push_back(std::move(r));
}

// Takes the same path as a stop, through disconnecting to disconnected, but adds nothing to the
// stop count.
void SimulatedNetworkExtension::dropConnection() {
    std::lock_guard lock(m_core->mutex);
    for (auto& [id, connection] : m_core->connections)
        if (isRunning(connection->m_status)) connection->stopLocked(*m_core);
}

void SimulatedNetworkExtension::reassert() {
    std::lock_guard lock(m_core->mutex);
    auto core = m_core;
    for (auto& [id, c] : m_core->connections) {
        if (c->m_status != VpnStatus::connected) continue;
        // A new number, so a stop during the reassert voids the return to connected.
        const int t = ++c->transition;
        auto connection = c;
        m_core->post(
            [core, connection, t] { core->setStatus(connection, VpnStatus::reasserting, t); });
        m_core->post(
            [core, connection, t] { core->setStatus(connection, VpnStatus::connected, t); },
            m_core->connectDelay);
    }
}

// Passes a null connection, so it tests that observers check the pointer before using it.
void SimulatedNetworkExtension::postForeignNotification() {
    std::lock_guard lock(m_core->mutex);
    auto core = m_core;
    m_core->post([core] { core->notify(nullptr, VpnStatus::connected); });
}

// Adds an entry with no completion or notification. A given id should be new, since the list is
// not searched for it and find returns the first match.
void SimulatedNetworkExtension::seedEntry(SavedEntry entry) {
    std::lock_guard lock(m_core->mutex);
    if (entry.id.isEmpty()) entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_core->saved.push_back(std::move(entry));
    m_core->persist();
}

QList<SavedEntry> SimulatedNetworkExtension::savedEntries() const {
    std::lock_guard lock(m_core->mutex);
    return QList<SavedEntry>(m_core->saved.begin(), m_core->saved.end());
}

QList<SimulatedNetworkExtension::StartRequest> SimulatedNetworkExtension::startRequests() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->starts;
}

int SimulatedNetworkExtension::stopRequests() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->stops;
}

int SimulatedNetworkExtension::providerMessages() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->messages;
}

// Invalid also stands for a restored or seeded entry that has not been loaded yet, since its
// connection is made on the first load.
VpnStatus SimulatedNetworkExtension::tunnelStatus(const QString& entryId) const {
    std::lock_guard lock(m_core->mutex);
    auto it = m_core->connections.find(entryId);
    return it == m_core->connections.end() ? VpnStatus::invalid : it->second->m_status;
}

TunnelError SimulatedNetworkExtension::configurationInvalid() {
    return {errorDomain, 1, QStringLiteral("The VPN configuration is invalid.")};
}

TunnelError SimulatedNetworkExtension::configurationDisabled() {
    return {errorDomain, 2, QStringLiteral("The VPN configuration is disabled.")};
}

}  // namespace quillon::platform
