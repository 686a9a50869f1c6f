#pragma once

#include "core/state/holder.hpp"
#include "features/auth/data/service_endpoints.hpp"
#include "features/auth/data/web_pages.hpp"

namespace quillon {

// The service addresses of this run, read once where the container is made
// (the composition root) and handed through it to screens and holders.
class ServiceEndpointsNotifier : public Notifier<ServiceEndpoints> {
public:
    ServiceEndpointsNotifier(Container& c, ServiceEndpoints endpoints)
        : Notifier(c, std::move(endpoints)) {}
    // The build's addresses with the environment's overrides.
    explicit ServiceEndpointsNotifier(Container& c) : ServiceEndpointsNotifier(c, ServiceEndpoints::current()) {}

    WebPages webPages() const { return WebPages{state().webBase}; }

    QString describeState() const override { return state().apiBase.toString(); }
};

}  // namespace quillon
