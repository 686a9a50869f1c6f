/*
 * Records what a flow depends on and tells whether any of it is gone. The constructors fill one
 * shared, constant record, so a lifeline copied into a coroutine follows the same objects. gone()
 * reads that record, and require() turns its answer into HolderGone with the stored failure.
 */
#include "core/utils/lifeline.hpp"

#include "core/state/holder.hpp"

#include <algorithm>

namespace quillon {

namespace {

std::vector<QPointer<const QObject>> followed(std::initializer_list<const QObject*> holders) {
    // A null pointer is kept too, and makes the lifeline read as gone from the start.
    return {holders.begin(), holders.end()};
}

// A holder is followed by its lifespan too: it reads as gone from the start
// of its destruction, not only once its members are gone.
std::vector<std::shared_ptr<const Lifespan>> spans(std::initializer_list<const QObject*> holders) {
    std::vector<std::shared_ptr<const Lifespan>> out;
    for (const QObject* o : holders)
        if (const auto* h = qobject_cast<const Holder*>(o)) {
            // The container's span counts as well as the holder's own. An object that is no Holder
            // adds no span and is followed by its QPointer alone.
            out.push_back(flow_detail::spanOf(*h));
            out.push_back(flow_detail::containerSpanOf(*h));
        }
    return out;
}

}  // namespace

Lifeline::Lifeline(Failure released, std::initializer_list<const QObject*> holders)
    : m_followed(std::make_shared<const Followed>(
          Followed{std::move(released), followed(holders), spans(holders), std::nullopt})) {}

Lifeline::Lifeline(std::initializer_list<const QObject*> holders)
    : Lifeline(PlainError{QStringLiteral("holder released")}, holders) {}

Lifeline::Lifeline(Failure released, std::weak_ptr<const void> owner,
                   std::initializer_list<const QObject*> holders)
    : m_followed(std::make_shared<const Followed>(
          Followed{std::move(released), followed(holders), spans(holders), std::move(owner)})) {}

// Builds a new record, since other copies share the current one and must not start following
// `holder`.
Lifeline Lifeline::also(const QObject* holder) const {
    Followed more = *m_followed;
    more.holders.emplace_back(holder);
    for (auto& span : spans({holder})) more.spans.push_back(std::move(span));
    Lifeline life = *this;
    life.m_followed = std::make_shared<const Followed>(std::move(more));
    return life;
}

bool Lifeline::gone() const {
    const Followed& f = *m_followed;
    // With no owner given the optional is empty and this test is skipped; an empty weak_ptr alone
    // would read as expired.
    if (f.owner && f.owner->expired()) return true;
    if (std::ranges::any_of(f.spans, [](const auto& s) { return s->ending; })) return true;
    return std::ranges::any_of(f.holders,
                               [](const QPointer<const QObject>& h) { return h.isNull(); });
}

void Lifeline::require() const {
    if (gone()) throw HolderGone(m_followed->released);
}

}  // namespace quillon
