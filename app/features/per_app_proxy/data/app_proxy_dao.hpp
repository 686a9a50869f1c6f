/*
 * Implements the per-application source with a watched query on a database it refers to but does
 * not own. The shorter constructor takes that database from the container and delegates to the
 * other.
 */
#pragma once

#include "core/db/db.hpp"
#include "core/logger/logger.hpp"
#include "features/per_app_proxy/data/app_proxy_data_source.hpp"

namespace quillon {

// The per-application data source over `app_proxy_entries`.
class AppProxyDao : public AppProxyDataSource, public InfraLogger {
public:
    explicit AppProxyDao(Container& container);
    AppProxyDao(Container& container, Db& db);

    Stream<std::vector<AppProxyEntry>> watchFilterForDisplay(AppProxyMode mode,
                                                             QSet<QString> pkgNames) override;

private:
    Db& m_db;
};

}  // namespace quillon
