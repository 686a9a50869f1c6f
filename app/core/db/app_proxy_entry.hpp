#pragma once

#include "core/db/app_proxy_mode.hpp"

#include <QString>

namespace quillon {

class Statement;

// One row of `app_proxy_entries`.
struct AppProxyEntry {
    AppProxyMode mode = AppProxyMode::include;
    QString pkgName;
    qint64 flags = 0;

    bool operator==(const AppProxyEntry&) const = default;
    QString toString() const;

    // The column list that `fromRow` reads, in its order.
    static const QString& selectColumns();
    // Throws on a mode name that is no member's.
    static AppProxyEntry fromRow(const Statement& row);
};

}  // namespace quillon
