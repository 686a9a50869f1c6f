#pragma once

#include "core/db/profile_type.hpp"
#include "core/model/date_time.hpp"

#include <QString>

#include <optional>

namespace quillon {

class Statement;

// One row of `profile_entries`.
struct ProfileEntry {
    QString id;
    ProfileType type = ProfileType::remote;
    bool active = false;
    QString name;
    std::optional<QString> url;
    DateTime lastUpdate;
    std::optional<Duration> updateInterval;
    std::optional<qint64> upload;
    std::optional<qint64> download;
    std::optional<qint64> total;
    std::optional<DateTime> expire;
    std::optional<QString> webPageUrl;
    std::optional<QString> supportUrl;
    std::optional<QString> populatedHeaders;
    std::optional<QString> profileOverride;
    std::optional<QString> userOverride;

    bool operator==(const ProfileEntry&) const = default;
    // For diagnostics; the address shows without its query and user info.
    QString toString() const;

    // The column list that `fromRow` reads, in its order, for a SELECT.
    static const QString& selectColumns();
    // Reads the current row of a statement that selected `selectColumns()`.
    // Throws on a stored value that is not of its column's form.
    static ProfileEntry fromRow(const Statement& row);
};

}  // namespace quillon
