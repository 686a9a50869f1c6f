/*
 * Owns the state holders in a map by type and id, and counts the watchers of each. insert takes a
 * new holder in, connects its changes to the observers and then calls created. retain and release
 * move the count; a release leads through scheduleDisposeCheck to disposeIfUnused, which removes a
 * holder only if it is auto-dispose, unwatched and not kept alive. Observers are held as plain
 * pointers and not owned.
 */
#include "core/state/container.hpp"

#include "core/state/holder.hpp"

#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace quillon {

Container::Container(std::optional<Environment> environment, QObject* parent)
    : QObject(parent), m_environment(environment) {}

Container::~Container() {
    // Set before any holder goes: release and scheduleDisposeCheck then do nothing, and flows that
    // resume during the destruction end.
    m_destroying = true;
    m_span->ending = true;
    // Newest first, so a holder goes before the holders it was built on.
    std::vector<std::pair<quint64, Holder*>> order;
    // The map is sorted by type and id, which says nothing of age, so the sequence numbers give
    // the order: 3, 2, 1.
    for (auto& [key, entry] : m_holders) order.emplace_back(entry.sequence, entry.holder.get());
    std::ranges::sort(order, std::greater<>());
    for (auto [sequence, h] : order) {
        for (auto* o : m_observers) o->didDispose(*h);
        for (auto it = m_holders.begin(); it != m_holders.end(); ++it) {
            if (it->second.holder.get() == h) {
                // Taken out of the map before it is destroyed, so code run by its destructor finds
                // no entry for it.
                auto owned = std::move(it->second.holder);
                m_holders.erase(it);
                owned.reset();
                break;
            }
        }
    }
}

Environment Container::environment() const {
    if (!m_environment) throw std::logic_error("override environmentProvider");
    return *m_environment;
}

Holder& Container::insert(Key key, std::unique_ptr<Holder> holder) {
    Holder* raw = holder.get();
    auto [it, inserted] = m_holders.emplace(key, Entry{std::move(holder), 0, false, {}, ++m_sequence});
    if (!inserted) throw std::logic_error("holder created twice while being built");
    QObject::connect(raw, &Holder::changed, this, [this, raw] { onChanged(raw); });
    if (!m_observers.empty()) {
        it->second.lastState = raw->describeState();
        for (auto* o : m_observers) o->didAdd(*raw);
    }
    // Comes last: with the entry in the map, a get of the same holder inside created finds it
    // instead of making a second one.
    raw->created();
    return *raw;
}

Container::Entry* Container::entryOf(const Holder* holder) {
    for (auto& [key, entry] : m_holders)
        if (entry.holder.get() == holder) return &entry;
    return nullptr;
}

void Container::onChanged(Holder* holder) {
    // State texts are made only while someone observes; addObserver brings the stored ones up to
    // date.
    if (m_observers.empty()) return;
    Entry* e = entryOf(holder);
    if (!e) return;
    QString next = holder->describeState();
    for (auto* o : m_observers) o->didUpdate(*holder, e->lastState, next);
    e->lastState = std::move(next);
}

void Container::setAutoDispose(Holder& holder) {
    if (Entry* e = entryOf(&holder)) {
        e->autoDispose = true;
        // Checked here too, since a holder that never had a watcher gets no release to start the
        // check.
        scheduleDisposeCheck(&holder);
    }
}

void Container::retain(Holder& holder) {
    if (Entry* e = entryOf(&holder)) {
        ++e->watchers;
        Q_EMIT holder.watchersChanged(e->watchers);
    }
}

void Container::release(Holder& holder) {
    if (m_destroying) return;
    if (Entry* e = entryOf(&holder)) {
        e->watchers = std::max(0, e->watchers - 1);
        Q_EMIT holder.watchersChanged(e->watchers);
        scheduleDisposeCheck(&holder);
    }
}

void Container::scheduleDisposeCheck(Holder* holder) {
    if (m_destroying) return;
    // Released at the end of the current turn of the loop, so a watcher that
    // leaves and comes back within one turn keeps the state.
    QTimer::singleShot(0, this, [this, h = QPointer<Holder>(holder)] {
        if (h) disposeIfUnused(h);
    });
}

void Container::disposeIfUnused(Holder* holder) {
    for (auto it = m_holders.begin(); it != m_holders.end(); ++it) {
        Entry& e = it->second;
        if (e.holder.get() != holder) continue;
        // Judged when the timer fires, not when it was set: a count that went from 1 to 0 and back
        // to 1 keeps the holder.
        if (!e.autoDispose || e.watchers > 0 || holder->keepAlive()) return;
        for (auto* o : m_observers) o->didDispose(*holder);
        auto owned = std::move(e.holder);
        m_holders.erase(it);
        return;  // `owned` goes here; its destroyed() releases what it watched
    }
}

void Container::addObserver(ContainerObserver* observer) {
    m_observers.push_back(observer);
    // Without this the first didUpdate would report a stale previous state. Holders already
    // present are not announced through didAdd.
    for (auto& [key, entry] : m_holders) entry.lastState = entry.holder->describeState();
}

void Container::removeObserver(ContainerObserver* observer) { std::erase(m_observers, observer); }

Container::Ref::Ref(Container* c, Holder* h) : m_container(c), m_holder(h) {
    if (c && h) c->retain(*h);
}
// The source is left empty, so the one retain is matched by one release.
Container::Ref::Ref(Ref&& o) noexcept
    : m_container(std::exchange(o.m_container, nullptr)), m_holder(std::exchange(o.m_holder, nullptr)) {}
Container::Ref& Container::Ref::operator=(Ref&& o) noexcept {
    if (this != &o) {
        // Releases what this Ref held before; the self check above keeps an assignment to itself
        // from losing its holder.
        drop();
        m_container = std::exchange(o.m_container, nullptr);
        m_holder = std::exchange(o.m_holder, nullptr);
    }
    return *this;
}
Container::Ref::~Ref() { drop(); }

Holder* Container::Ref::holder() const {
    return m_container ? static_cast<Holder*>(m_holder.data()) : nullptr;
}

void Container::Ref::drop() {
    // holder() is null once either side is gone, so nothing is released then, and a second drop
    // does nothing.
    if (Holder* h = holder()) m_container->release(*h);
    m_container = nullptr;
    m_holder = nullptr;
}

}  // namespace quillon
