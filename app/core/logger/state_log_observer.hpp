#pragma once

#include "core/state/container.hpp"
#include "core/state/holder.hpp"

#include <QLoggingCategory>

namespace quillon {

Q_DECLARE_LOGGING_CATEGORY(lcState)

// Traces holders coming, changing and going on the developer channel
// (category "quillon.state"), apart from the console and app.log. Holders
// whose state carries secrets are left out entirely.
class StateLogObserver : public ContainerObserver {
public:
    void didAdd(const Holder& holder) override;
    void didUpdate(const Holder& holder, const QString& previous, const QString& next) override;
    void didDispose(const Holder& holder) override;
};

// The text form of an asynchronous state, for a holder's describeState.
template <class T, class F>
QString describeAsyncValue(const AsyncValue<T>& value, F text) {
    if (value.isLoading()) return QStringLiteral("AsyncLoading()");
    if (value.hasError()) return QStringLiteral("AsyncError(%1)").arg(value.error().toString());
    return QStringLiteral("AsyncData(%1)").arg(text(value.value()));
}

}  // namespace quillon
