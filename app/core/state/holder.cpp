#include "core/state/holder.hpp"

#include "core/logger/logger.hpp"

namespace quillon {

Holder::Holder(Container& container) : m_container(container) {}

Holder::~Holder() = default;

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
