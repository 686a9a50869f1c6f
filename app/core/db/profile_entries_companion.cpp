/*
 * Turns a partial profile row into the checks and column values for a write. A field is absent,
 * present as none, or present with a value, and that decides whether its column is left out, set
 * to NULL or set. validate and columnValues are separate calls: columnValues checks neither the
 * required fields nor the empty name.
 */
#include "core/db/profile_entries_companion.hpp"

#include "core/db/profile_columns_text.hpp"
#include "core/db/sqlite_failure.hpp"
#include "core/db/type_converters.hpp"
#include "core/model/field_text.hpp"
#include "core/utils/url_text.hpp"

namespace quillon {

namespace {

SqlValue stored(const QString& v) {
    return v;
}
SqlValue stored(qint64 v) {
    return v;
}
SqlValue stored(bool v) {
    return BoolTypeConverter::toSql(v);
}
SqlValue stored(ProfileType v) {
    return profileTypeNames.name(v);
}
SqlValue stored(const DateTime& v) {
    return DateTimeTypeConverter::toSql(v);
}
SqlValue stored(Duration v) {
    return DurationTypeConverter::toSql(v);
}
// The overloads for plain types must stand above this template: qint64 and bool have no namespace
// through which a later declaration could be found. None becomes an empty SqlValue, which stands
// for NULL.
template <class T>
SqlValue stored(const std::optional<T>& v) {
    return v ? stored(*v) : SqlValue();
}

// An absent url adds nothing, a url present as none adds "url" with NULL, and a url present as "x"
// adds "url" with "x".
template <class T>
void add(std::vector<std::pair<QString, SqlValue>>& out, const char* column,
         const Value<T>& field) {
    if (field.present()) out.emplace_back(QString::fromLatin1(column), stored(field.value()));
}

// An absent type borrows the text of an absent string field, so both read alike.
QString profileTypeText(const Value<ProfileType>& type) {
    return type.present() ? QStringLiteral("Value(%1)").arg(profileTypeNames.name(type.value()))
                          : fieldText(Value<QString>());
}

// A real address is shortened by urlForLog, then wrapped in a Value again so that it prints like
// other present strings.
QString urlText(const Value<std::optional<QString>>& url) {
    if (!url.present() || !url.value()) return fieldText(url);
    return fieldText(Value<QString>(urlForLog(*url.value())));
}

}  // namespace

ProfileEntriesCompanion ProfileEntriesCompanion::forInsert(QString id, ProfileType type,
                                                           bool active, QString name,
                                                           DateTime lastUpdate) {
    // The five fields set here are the ones validate requires on insert; an empty name is not
    // noticed until validate runs.
    ProfileEntriesCompanion c;
    c.id = std::move(id);
    c.type = type;
    c.active = active;
    c.name = std::move(name);
    c.lastUpdate = lastUpdate;
    return c;
}

ProfileEntriesCompanion ProfileEntriesCompanion::withName(QString newName) const {
    ProfileEntriesCompanion copy = *this;
    copy.name = std::move(newName);
    return copy;
}

// An update skips the presence check, but an empty name fails either way. The required fields are
// the NOT NULL columns of the table, and the first one missing in this order is reported.
void ProfileEntriesCompanion::validate(bool inserting) const {
    if (inserting) {
        const std::pair<const char*, bool> required[] = {{"id", id.present()},
                                                         {"type", type.present()},
                                                         {"active", active.present()},
                                                         {"name", name.present()},
                                                         {"last_update", lastUpdate.present()}};
        for (const auto& [column, present] : required)
            if (!present)
                throwInvalidData(QStringLiteral("%1: This value was required, but isn't present")
                                     .arg(QLatin1String(column)));
    }
    if (name.present() && name.value().isEmpty())
        throwInvalidData(QStringLiteral("name: Must at least be 1 characters long."));
}

std::vector<std::pair<QString, SqlValue>> ProfileEntriesCompanion::columnValues() const {
    std::vector<std::pair<QString, SqlValue>> out;
    add(out, "id", id);
    add(out, "type", type);
    add(out, "active", active);
    add(out, "name", name);
    add(out, "url", url);
    add(out, "last_update", lastUpdate);
    add(out, "update_interval", updateInterval);
    add(out, "upload", upload);
    add(out, "download", download);
    add(out, "total", total);
    add(out, "expire", expire);
    add(out, "web_page_url", webPageUrl);
    add(out, "support_url", supportUrl);
    add(out, "populated_headers", populatedHeaders);
    add(out, "profile_override", profileOverride);
    add(out, "user_override", userOverride);
    return out;
}

QString ProfileEntriesCompanion::toString() const {
    return profileColumnsText("ProfileEntriesCompanion", *this, profileTypeText, urlText);
}

}  // namespace quillon
