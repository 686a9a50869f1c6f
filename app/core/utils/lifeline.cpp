#include "core/utils/lifeline.hpp"

#include <algorithm>

namespace quillon {

namespace {

std::vector<QPointer<const QObject>> followed(std::initializer_list<const QObject*> holders) {
    return {holders.begin(), holders.end()};
}

}  // namespace

Lifeline::Lifeline(Failure released, std::initializer_list<const QObject*> holders)
    : m_followed(std::make_shared<const Followed>(
          Followed{std::move(released), followed(holders), std::nullopt})) {}

Lifeline::Lifeline(std::initializer_list<const QObject*> holders)
    : Lifeline(PlainError{QStringLiteral("holder released")}, holders) {}

Lifeline::Lifeline(Failure released, std::weak_ptr<const void> owner,
                   std::initializer_list<const QObject*> holders)
    : m_followed(std::make_shared<const Followed>(
          Followed{std::move(released), followed(holders), std::move(owner)})) {}

Lifeline Lifeline::also(const QObject* holder) const {
    Followed more = *m_followed;
    more.holders.emplace_back(holder);
    Lifeline life = *this;
    life.m_followed = std::make_shared<const Followed>(std::move(more));
    return life;
}

bool Lifeline::gone() const {
    const Followed& f = *m_followed;
    if (f.owner && f.owner->expired()) return true;
    return std::ranges::any_of(f.holders,
                               [](const QPointer<const QObject>& h) { return h.isNull(); });
}

void Lifeline::require() const {
    if (gone()) throw HolderGone(m_followed->released);
}

}  // namespace quillon
