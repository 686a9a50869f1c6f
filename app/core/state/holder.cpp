#include "core/state/holder.hpp"

#include "core/logger/logger.hpp"

#include <exception>

namespace quillon {

Holder::Holder(Container& container) : m_container(container), m_containerSpan(container.m_span) {}

Holder::~Holder() {
    // A derived constructor that threw: it started nothing that outlives it,
    // and its error goes on to whoever asked for the holder.
    if (std::uncaught_exceptions() > 0) markEnding();
    // Its own members are gone already: a flow woken by one of them ran on.
    if (!m_span->ending)
        qFatal("a holder was destroyed without being deleted or marked first");
}

void Holder::operator delete(Holder* holder, std::destroying_delete_t) {
    holder->markEnding();
    void* whole = dynamic_cast<void*>(holder);
    holder->~Holder();
    ::operator delete(whole);
}

void Holder::setReleased(Failure released) {
    m_span->released = std::move(released);
}

void Holder::markEnding() {
    m_span->ending = true;
}

namespace flow_detail {

std::shared_ptr<const Lifespan> spanOf(const Holder& holder) {
    return holder.m_span;
}

std::shared_ptr<const Lifespan> containerSpanOf(const Holder& holder) {
    return holder.m_containerSpan;
}

}  // namespace flow_detail

QString Holder::holderName() const {
    // The run-time type: holders are templates too, so the meta-object does
    // not always know it.
    return shortTypeName(typeid(*this));
}

void Holder::setKeepAlive(bool keep) {
    m_keepAlive = keep;
    if (!keep) m_container.scheduleDisposeCheck(this);
}

void Holder::publish() { Q_EMIT changed(); }

void Holder::watchHolder(Holder& other) {
    // One connection per pair: watching the same holder again changes nothing.
    const auto c = QObject::connect(&other, &Holder::changed, this, &Holder::rebuild, Qt::UniqueConnection);
    if (!c) return;
    m_container.retain(other);
    QObject::connect(this, &QObject::destroyed, &m_container, [c = &m_container, o = QPointer<Holder>(&other)] {
        if (o) c->release(*o);
    });
}

}  // namespace quillon
