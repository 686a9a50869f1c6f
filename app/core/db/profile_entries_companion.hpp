#pragma once

#include "core/db/profile_type.hpp"
#include "core/db/sql_value.hpp"
#include "core/model/date_time.hpp"
#include "core/model/value.hpp"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace quillon {

// A change set for `profile_entries`: an insert writes exactly the present
// fields, an update sets exactly the present fields. A nullable field given
// as none writes NULL.
struct ProfileEntriesCompanion {
    Value<QString> id{};
    Value<ProfileType> type{};
    Value<bool> active{};
    Value<QString> name{};
    Value<std::optional<QString>> url{};
    Value<DateTime> lastUpdate{};
    Value<std::optional<Duration>> updateInterval{};
    Value<std::optional<qint64>> upload{};
    Value<std::optional<qint64>> download{};
    Value<std::optional<qint64>> total{};
    Value<std::optional<DateTime>> expire{};
    Value<std::optional<QString>> webPageUrl{};
    Value<std::optional<QString>> supportUrl{};
    Value<std::optional<QString>> populatedHeaders{};
    Value<std::optional<QString>> profileOverride{};
    Value<std::optional<QString>> userOverride{};

    // The insert form: the required fields given, all others absent.
    static ProfileEntriesCompanion forInsert(QString id, ProfileType type, bool active,
                                             QString name, DateTime lastUpdate);

    // A copy with only `name` replaced.
    ProfileEntriesCompanion withName(QString newName) const;

    bool operator==(const ProfileEntriesCompanion&) const = default;
    // For diagnostics; the address shows without its query and user info.
    QString toString() const;

    // Checks made before a write reaches SQLite: on insert the required
    // fields are present, and a present name is not empty. Throws an
    // InvalidDataFailure.
    void validate(bool inserting) const;
    // The present fields as (column, stored value), in column order. Throws
    // on a value that has no stored form.
    std::vector<std::pair<QString, SqlValue>> columnValues() const;
    bool isEmpty() const { return columnValues().empty(); }
};

}  // namespace quillon
