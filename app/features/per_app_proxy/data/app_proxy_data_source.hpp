#pragma once

#include "core/db/app_proxy_entry.hpp"
#include "core/model/stream.hpp"
#include "core/state/holder.hpp"

#include <QSet>

#include <vector>

namespace quillon {

// Reads the stored per-application proxy choices.
class AppProxyDataSource : public Holder {
public:
    using Holder::Holder;

    // The entries of `mode` for the given applications, delivered again
    // after every committed change. An empty set delivers one empty list and
    // ends, without a query.
    virtual Stream<std::vector<AppProxyEntry>> watchFilterForDisplay(AppProxyMode mode,
                                                                     QSet<QString> pkgNames) = 0;
};

// An AppProxyDao on the database, made on first use (unless the container
// was given another) and released when nothing watches it.
AppProxyDataSource& appProxyDataSourceProvider(Container& container);

}  // namespace quillon
