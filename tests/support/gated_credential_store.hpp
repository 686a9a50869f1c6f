#pragma once

#include "core/utils/wakeup.hpp"
#include "credential_store/memory_credential_store.hpp"

#include <memory>
#include <optional>
#include <utility>

namespace quillon::test {

// A credential store in memory whose calls can be made to wait at a gate,
// as a keyring's calls wait for its worker or for a prompt; once the gate
// opens they go on, at a later turn of the event loop.
class GatedCredentialStore : public platform::MemoryCredentialStore {
public:
    enum class Call { read, write, remove };

    // Until `open`, calls of `call` wait at the gate: only those for `key`,
    // when one is given.
    void hold(Call call, std::optional<QString> key = std::nullopt) {
        m_held = {call, std::move(key)};
        if (!m_gate) m_gate = Wakeup::make();
    }
    void open() {
        m_held.reset();
        if (auto gate = std::exchange(m_gate, nullptr)) gate->fire();
    }
    // The calls waiting at the gate now.
    int waiting() const { return m_waiting; }

    QCoro::Task<platform::CredentialResult<std::optional<QString>>> read(QString key) override {
        co_await pass(Call::read, key);
        co_return co_await MemoryCredentialStore::read(key);
    }
    QCoro::Task<platform::CredentialResult<void>> write(QString key, QString value) override {
        co_await pass(Call::write, key);
        co_return co_await MemoryCredentialStore::write(key, value);
    }
    QCoro::Task<platform::CredentialResult<void>> remove(QString key) override {
        co_await pass(Call::remove, key);
        co_return co_await MemoryCredentialStore::remove(key);
    }

private:
    QCoro::Task<> pass(Call call, QString key) {
        if (!m_held || m_held->first != call || (m_held->second && *m_held->second != key))
            co_return;
        const auto gate = m_gate;
        ++m_waiting;
        co_await *gate;
        --m_waiting;
    }

    std::optional<std::pair<Call, std::optional<QString>>> m_held;
    std::shared_ptr<Wakeup> m_gate;
    int m_waiting = 0;
};

}  // namespace quillon::test
