/*
 * Writes holder events as debug messages of a Qt logging category, not through Logger.
 */
#include "core/logger/state_log_observer.hpp"

namespace quillon {

Q_LOGGING_CATEGORY(lcState, "quillon.state")

void StateLogObserver::didAdd(const Holder& holder) {
    // Returns before describeState is called, so the text of a secret state is not even made here.
    if (holder.carriesSecrets()) return;
    // With the category's debug output off, qCDebug skips the whole expression, describeState
    // included.
    qCDebug(lcState).noquote() << "didAddProvider :" << holder.holderName() << ":" << holder.describeState();
}

void StateLogObserver::didUpdate(const Holder& holder, const QString& previous, const QString& next) {
    if (holder.carriesSecrets()) return;
    qCDebug(lcState).noquote() << "didUpdateProvider :" << holder.holderName() << ":" << previous << "->" << next;
}

void StateLogObserver::didDispose(const Holder& holder) {
    if (holder.carriesSecrets()) return;
    qCDebug(lcState).noquote() << "didDisposeProvider :" << holder.holderName();
}

}  // namespace quillon
