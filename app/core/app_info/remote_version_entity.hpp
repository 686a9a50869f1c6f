#pragma once

#include "core/app_info/environment.hpp"
#include "core/model/date_time.hpp"

#include <QString>

#include <nlohmann/json.hpp>

namespace quillon {

// A release as the release feed describes it.
struct RemoteVersionEntity {
    QString version;
    QString buildNumber;
    QString releaseTag;  // "v" and the version
    bool preRelease = false;
    QString url;
    DateTime publishedAt;
    Environment flavor = Environment::prod;

    // Reads the feed's object; throws FailureException holding a FormatError
    // when "version" is not text or a present field has the wrong kind. A
    // missing "published_at" gives `now`.
    static RemoteVersionEntity fromJson(const nlohmann::ordered_json& object,
                                        const DateTime& now = DateTime::now());

    QString toString() const;
    // Every field but the flavor.
    bool operator==(const RemoteVersionEntity& o) const {
        return version == o.version && buildNumber == o.buildNumber && releaseTag == o.releaseTag &&
               preRelease == o.preRelease && url == o.url && publishedAt == o.publishedAt;
    }
};

}  // namespace quillon
