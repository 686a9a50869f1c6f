/*
 * Reads a profile row from a SELECT and prints it for diagnostics. selectColumns and fromRow form
 * a pair: a column's place in the list is the index read, from 0 for id to 15 for user_override. A
 * column added or moved in one must therefore follow in the other.
 */
#include "core/db/profile_entry.hpp"

#include "core/db/profile_columns_text.hpp"
#include "core/db/statement.hpp"
#include "core/db/type_converters.hpp"
#include "core/model/field_text.hpp"
#include "core/utils/url_text.hpp"

namespace quillon {

const QString& ProfileEntry::selectColumns() {
    // By name: an upgraded file keeps its columns in another order.
    static const QString columns = QStringLiteral(
        R"("id", "type", "active", "name", "url", "last_update", "update_interval", "upload", "download", )"
        R"("total", "expire", "web_page_url", "support_url", "populated_headers", "profile_override", )"
        R"("user_override")");
    return columns;
}

ProfileEntry ProfileEntry::fromRow(const Statement& row) {
    ProfileEntry e;
    e.id = row.text(0);
    // A stored name other than remote or local throws here, so an unknown type does not silently
    // keep the default.
    e.type = profileTypeNames.fromName(row.text(1));
    e.active = BoolTypeConverter::fromSql(row.int64(2));
    e.name = row.text(3);
    e.url = row.optionalText(4);
    e.lastUpdate = DateTimeTypeConverter::fromSql(row.text(5));
    // NULL skips the conversion and leaves the optional empty, while a stored 0 is still
    // converted.
    if (auto seconds = row.optionalInt64(6))
        e.updateInterval = DurationTypeConverter::fromSql(*seconds);
    e.upload = row.optionalInt64(7);
    e.download = row.optionalInt64(8);
    e.total = row.optionalInt64(9);
    if (auto expire = row.optionalText(10)) e.expire = DateTimeTypeConverter::fromSql(*expire);
    e.webPageUrl = row.optionalText(11);
    e.supportUrl = row.optionalText(12);
    e.populatedHeaders = row.optionalText(13);
    e.profileOverride = row.optionalText(14);
    e.userOverride = row.optionalText(15);
    return e;
}

QString ProfileEntry::toString() const {
    return profileColumnsText(
        "ProfileEntry", *this, [](ProfileType t) { return profileTypeNames.name(t); },
        [](const std::optional<QString>& url) {
            return url ? urlForLog(*url) : QStringLiteral("null");
        });
}

}  // namespace quillon
