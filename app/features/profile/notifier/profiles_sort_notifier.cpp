/*
 * Prints the sort pair through the name tables and marks the holder for auto-disposal when it is
 * created.
 */
#include "features/profile/notifier/profiles_sort_notifier.hpp"

namespace quillon {

QString ProfilesSortNotifier::describeState() const {
    return QStringLiteral("(%1, %2)")
        .arg(profilesSortNames.text(state().first), sortModeNames.text(state().second));
}

void ProfilesSortNotifier::created() {
    container().setAutoDispose(*this);
}

}  // namespace quillon
