#pragma once

#include "core/db/app_proxy_mode.hpp"
#include "core/model/stream.hpp"
#include "core/state/holder.hpp"

#include <QMap>

namespace quillon {

// For one proxy mode: the flags of the stored entries of the installed
// applications, by application identifier.
class PerAppProxy : public Notifier<AsyncValue<QMap<QString, qint64>>> {
public:
    PerAppProxy(Container& container, AppProxyMode mode);

    // The holder of `mode`, made on first use and released when nothing
    // watches it.
    static PerAppProxy& of(Container& container, AppProxyMode mode);

    AppProxyMode mode() const { return m_mode; }
    QString describeState() const override;

protected:
    void created() override;

private:
    Flow<> build();

    AppProxyMode m_mode;
    Subscription m_entries;
};

}  // namespace quillon
