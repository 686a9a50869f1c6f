#pragma once

#include <QString>
#include <QStringList>

namespace quillon {

// The installed family that stands for a locale's preferred one: the family
// itself when installed; for the Persian family, when missing, the first
// installed Arabic-script face that reads Persian; else nothing, which
// leaves the toolkit's default.
struct FontFamilyChoice {
    // The family that draws characters asked for in emoji presentation.
    static constexpr auto kColourEmoji = "Noto Color Emoji";

    static QString resolve(const QString& preferred, const QStringList& installed);
    // The same against the fonts of this machine.
    static QString resolve(const QString& preferred);
};

}  // namespace quillon
