#include "features/profile/data/profile_repository.hpp"

#include "features/profile/data/profile_data_source.hpp"
#include "features/profile/data/profile_parser.hpp"
#include "features/profile/data/profile_path_resolver.hpp"
#include "features/profile/data/profile_repository_impl.hpp"
#include "features/settings/data/config_option_repository.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"

namespace quillon {

ProfileRepositoryProvider::ProfileRepositoryProvider(Container& container)
    : AsyncNotifier(container) {}

std::unique_ptr<ProfileRepositoryProvider> ProfileRepositoryProvider::ready(
    Container& container, std::shared_ptr<ProfileRepository> repository) {
    auto provider = std::make_unique<ProfileRepositoryProvider>(container);
    provider->m_given = std::move(repository);
    return provider;
}

ProfileRepository& ProfileRepositoryProvider::repository() const {
    if (state().hasValue()) return *state().value();
    if (state().hasError()) throw FailureException(state().error());
    throw FailureException(PlainError{QStringLiteral("the profile repository is not ready yet")});
}

FallibleFlow<std::shared_ptr<ProfileRepository>> ProfileRepositoryProvider::build() {
    if (m_given) {
        std::shared_ptr<ProfileRepository> given = m_given;
        co_return given;
    }
    Container& c = container();
    auto repository = std::make_shared<ProfileRepositoryImpl>(
        c, profileDataSourceProvider(c), c.get<ProfilePathResolver>(), c.get<PelmarkCoreService>(),
        c.get<ConfigOptionRepository>(), profileParserProvider(c));
    auto init = repository->init();
    const auto ready = co_await std::move(init);
    if (!ready) co_return fail(ready.error());
    co_return std::shared_ptr<ProfileRepository>(std::move(repository));
}

ProfileRepositoryProvider& profileRepositoryProvider(Container& container) {
    return container.get<ProfileRepositoryProvider>();
}

}  // namespace quillon
