#pragma once

#include "core/app_info/environment.hpp"
#include "core/app_info/release.hpp"

#include <QString>

namespace quillon {

// Facts about the running application.
struct AppInfoEntity {
    QString name;
    QString version;
    QString buildNumber;
    Release release = Release::general;
    QString operatingSystem;
    QString operatingSystemVersion;
    Environment environment = Environment::dev;

    bool operator==(const AppInfoEntity&) const = default;

    QString toString() const;
    // "PelmarkNext/<version> (<os>) like ClashMeta v2ray sing-box"
    QString userAgent() const;
    // The version for display: "1.2.3" in prod, "1.2.3 dev" otherwise.
    QString presentVersion() const;
    // Three lines for the start-up log and the about screen.
    QString format() const;
};

}  // namespace quillon
