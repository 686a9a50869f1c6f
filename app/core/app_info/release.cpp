/*
 * Translates the release channel to its display name and its build key, and back from the key.
 */
#include "core/app_info/release.hpp"

#ifndef QUILLON_RELEASE
#define QUILLON_RELEASE ""
#endif

namespace quillon {

QString releaseName(Release release) {
    return release == Release::general ? QStringLiteral("general") : QStringLiteral("googlePlay");
}

QString releaseKey(Release release) {
    return release == Release::general ? QStringLiteral("general") : QStringLiteral("google-play");
}

// Matches keys, not names: "google-play" gives `googlePlay`, while "googlePlay" matches no key and
// falls back to `general`.
Release releaseForKey(const QString& key) {
    for (auto r : {Release::general, Release::googlePlay})
        if (releaseKey(r) == key) return r;
    return Release::general;
}

Release readRelease() { return releaseForKey(QStringLiteral(QUILLON_RELEASE)); }

}  // namespace quillon
