/*
 * Picks a font family by testing names against the installed ones, which the one-argument overload
 * takes from QFontDatabase.
 */
#include "core/theme/font_family_choice.hpp"

#include <QFontDatabase>

namespace quillon {

namespace {
// Debian ships Shabnam nowhere; these faces of fonts-noto-core read Persian.
const QStringList kPersianStandIns{QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Naskh Arabic")};
}  // namespace

QString FontFamilyChoice::resolve(const QString& preferred, const QStringList& installed) {
    if (preferred.isEmpty()) return {};
    // Case is ignored in the test, but the caller's spelling is returned: "shabnam" in the list
    // still gives "Shabnam".
    if (installed.contains(preferred, Qt::CaseInsensitive)) return preferred;
    if (preferred == u"Shabnam")
        for (const auto& standIn : kPersianStandIns)
            if (installed.contains(standIn, Qt::CaseInsensitive)) return standIn;
    return {};
}

QString FontFamilyChoice::resolve(const QString& preferred) {
    return resolve(preferred, QFontDatabase::families());
}

}  // namespace quillon
