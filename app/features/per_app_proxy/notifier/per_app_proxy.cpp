/*
 * Keeps a map from package name to flags up to date for one proxy mode. Creation starts build,
 * which first awaits the installed packages and then listens to the stored entries for exactly
 * those packages. Each delivery replaces the whole state, and a failure at either stage becomes
 * the error state.
 */
#include "features/per_app_proxy/notifier/per_app_proxy.hpp"

#include "core/logger/state_log_observer.hpp"
#include "features/per_app_proxy/data/app_proxy_data_source.hpp"
#include "features/per_app_proxy/data/installed_packages_source.hpp"

namespace quillon {

PerAppProxy::PerAppProxy(Container& container, AppProxyMode mode)
    : Notifier(container, {}), m_mode(mode) {}

PerAppProxy& PerAppProxy::of(Container& container, AppProxyMode mode) {
    // The mode's name is the container key, so each mode has its own holder and repeated calls
    // share it.
    auto& holder = container.get<PerAppProxy>(appProxyModeNames.name(mode), [mode](Container& c) {
        return std::make_unique<PerAppProxy>(c, mode);
    });
    container.setAutoDispose(holder);
    return holder;
}

void PerAppProxy::created() {
    build();
}

Flow<> PerAppProxy::build() {
    auto installed = co_await container().get<InstalledPackagesSource>().installedPackages();
    if (!installed) {
        // Without the installed set there is nothing to filter by, so the data source is neither
        // created nor watched.
        setState(AsyncValue<QMap<QString, qint64>>(installed.error()));
        co_return;
    }
    auto& source = watch(appProxyDataSourceProvider(container()));
    // The installed set is read once per build; later deliveries reflect changes in the stored
    // entries, not in the installed packages. The subscription is kept in a member because its
    // callbacks use this holder.
    m_entries = source.watchFilterForDisplay(m_mode, *installed)
                    .listen({[this](const std::vector<AppProxyEntry>& entries) {
                                 // A fresh map on each delivery lets removed entries disappear
                                 // from the state.
                                 QMap<QString, qint64> flags;
                                 for (const auto& e : entries) flags.insert(e.pkgName, e.flags);
                                 setState(AsyncValue(flags));
                             },
                             [this](const Failure& error, const QString&) {
                                 setState(AsyncValue<QMap<QString, qint64>>(error));
                             },
                             {}});
}

QString PerAppProxy::describeState() const {
    return describeAsyncValue(state(), [](const QMap<QString, qint64>& flags) {
        return QStringLiteral("%1 applications").arg(flags.size());
    });
}

}  // namespace quillon
