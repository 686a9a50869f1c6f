/*
 * Feeds the repository's stream of profiles, in the current sort, into the state of the
 * StreamNotifier base. The base gets the stream from source, and created marks the holder for
 * auto-disposal before the base starts.
 */
#include "features/profile/notifier/profiles_notifier.hpp"

#include "features/profile/data/profile_repository.hpp"
#include "features/profile/notifier/active_profile.hpp"
#include "features/profile/notifier/profiles_sort_notifier.hpp"

#include <QStringList>

namespace quillon {

ProfilesNotifier& profilesNotifierProvider(Container& container) {
    return container.get<ProfilesNotifier>();
}

QString ProfilesNotifier::describeState() const {
    if (state().isLoading()) return QStringLiteral("loading");
    if (state().hasError()) return QStringLiteral("error: ") + state().error().toString();
    QStringList items;
    for (const auto& p : state().value()) items << profileSummary(p);
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

void ProfilesNotifier::created() {
    container().setAutoDispose(*this);
    StreamNotifier::created();
}

Stream<Result<std::vector<ProfileEntity>>> ProfilesNotifier::source() {
    // Watching the sort, not just reading it, ties this list to it: a changed sort leads to a new
    // stream.
    const auto [sort, mode] = watch<ProfilesSortNotifier>().state();
    return profileRepositoryProvider(container()).repository().watchAll(sort, mode);
}

}  // namespace quillon
