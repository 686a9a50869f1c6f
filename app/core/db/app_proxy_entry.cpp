/*
 * Reads and prints rows of the per-application proxy table.
 */
#include "core/db/app_proxy_entry.hpp"

#include "core/db/statement.hpp"
#include "core/model/text_form.hpp"

namespace quillon {

// `fromRow` reads by position: 0 is the mode, 1 the package name, 2 the flags. Change the order
// here and there together.
const QString& AppProxyEntry::selectColumns() {
    static const QString columns = QStringLiteral(R"("mode", "pkg_name", "flags")");
    return columns;
}

AppProxyEntry AppProxyEntry::fromRow(const Statement& row) {
    return {appProxyModeNames.fromName(row.text(0)), row.text(1), row.int64(2)};
}

QString AppProxyEntry::toString() const {
    return recordText("AppProxyEntry", {{"mode", appProxyModeNames.name(mode)},
                                        {"pkgName", pkgName},
                                        {"flags", QString::number(flags)}});
}

}  // namespace quillon
