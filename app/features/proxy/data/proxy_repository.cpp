/*
 * Passes group reports and URL tests from the core service on to callers, with errors of both
 * turned into ProxyFailure.
 */
#include "features/proxy/data/proxy_repository.hpp"

#include "features/proxy/model/proxy_failure.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"

namespace quillon {

Stream<Result<ProxyRepository::Groups>> ProxyRepositoryImpl::watchActiveProxies() {
    auto& log = logger();
    // The handler captures the logger and not this, so mapping an error does not touch the
    // repository object.
    return handleExceptions(m_core.watchActiveGroups(),
                            [&log](const Failure& error, const QString& stackTrace) -> Failure {
                                log.error(QStringLiteral("error watching active proxies"), error,
                                          stackTrace);
                                return ProxyFailure::unexpected(error, stackTrace);
                            });
}

Fallible<void> ProxyRepositoryImpl::urlTest(QString groupTag) {
    std::optional<std::pair<Failure, QString>> caught;
    try {
        // The call itself stands inside the try, so an error thrown before there is anything to
        // wait for is mapped like one raised during the wait or returned as a result.
        auto test = m_core.urlTest(groupTag);
        const auto result = co_await std::move(test);
        if (!result) co_return fail(ProxyFailure::unexpected(result.error()));
        co_return Result<void>();
    } catch (...) {
        caught = currentFailure();
    }
    co_return fail(ProxyFailure::unexpected(caught->first, caught->second));
}

ProxyRepositoryProvider::ProxyRepositoryProvider(Container& c)
    : Notifier(c, std::make_shared<ProxyRepositoryImpl>(c.get<PelmarkCoreService>())) {}

}  // namespace quillon
