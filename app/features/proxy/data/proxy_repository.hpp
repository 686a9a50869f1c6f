#pragma once

#include "core/logger/logger.hpp"
#include "core/model/result.hpp"
#include "core/model/stream.hpp"
#include "core/state/holder.hpp"

#include "pelmarkcore/core_interface/outbound_group.hpp"

#include <memory>
#include <vector>

namespace quillon {

class PelmarkCoreService;

class ProxyRepository {
public:
    using Groups = std::vector<OutboundGroup>;

    virtual ~ProxyRepository() = default;

    // The engine's outbound groups; an error of the engine's report comes as
    // a ProxyFailure event and the stream goes on.
    virtual Stream<Result<Groups>> watchActiveProxies() = 0;
    // Has the engine test the delays of the group; fails with a ProxyFailure.
    virtual Fallible<void> urlTest(QString groupTag) = 0;
};

class ProxyRepositoryImpl : public ProxyRepository, public InfraLogger {
public:
    explicit ProxyRepositoryImpl(PelmarkCoreService& core) : m_core(core) {}

    Stream<Result<Groups>> watchActiveProxies() override;
    Fallible<void> urlTest(QString groupTag) override;

private:
    PelmarkCoreService& m_core;
};

// The proxy repository over the core service, which lives as long as the
// process.
class ProxyRepositoryProvider : public Notifier<std::shared_ptr<ProxyRepository>> {
public:
    explicit ProxyRepositoryProvider(Container& c);
    // A provider of a given repository, for tests.
    ProxyRepositoryProvider(Container& c, std::shared_ptr<ProxyRepository> repository)
        : Notifier(c, std::move(repository)) {}

    ProxyRepository& repository() const { return *state(); }
};

}  // namespace quillon
