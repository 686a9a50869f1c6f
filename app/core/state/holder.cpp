#include "core/state/holder.hpp"

#include <cxxabi.h>

#include <cstdlib>

namespace quillon {

Holder::Holder(Container& container) : m_container(container) {}

Holder::~Holder() = default;

QString Holder::holderName() const {
    // The run-time type, without namespaces: holders are templates too, so the
    // meta-object does not always know it.
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled : typeid(*this).name());
    std::free(demangled);
    const auto lt = name.indexOf('<');
    const auto ns = name.lastIndexOf(QStringLiteral("::"), lt < 0 ? -1 : lt);
    return ns < 0 ? name : name.mid(ns + 2);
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
