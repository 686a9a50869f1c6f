#pragma once

#include <QString>

namespace quillon {

// The distribution channel, fixed at build time.
enum class Release { general, googlePlay };

QString releaseName(Release release);
QString releaseKey(Release release);
inline QString toString(Release release) { return QStringLiteral("Release.") + releaseName(release); }

// The channel whose key equals the build's release text; general when none does.
Release readRelease();
Release releaseForKey(const QString& key);

}  // namespace quillon
