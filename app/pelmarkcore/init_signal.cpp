/*
 * Marks the signal for automatic disposal as soon as it is created.
 */
#include "pelmarkcore/init_signal.hpp"

namespace quillon {

void CoreRestartSignal::created() {
    container().setAutoDispose(*this);
}

}  // namespace quillon
