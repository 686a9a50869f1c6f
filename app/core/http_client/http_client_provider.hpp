#pragma once

#include "core/http_client/app_http_client.hpp"
#include "core/state/holder.hpp"

#include <memory>

namespace quillon {

// The process-wide HTTP client: made on first use and kept for the run. The
// local proxy port is fed in through `setProxyPort` whenever it changes; the
// client itself is never rebuilt.
class HttpClientProvider : public Holder {
    Q_OBJECT

public:
    HttpClientProvider(Container& container, QString userAgent, HttpClientOptions options = {});

    AppHttpClient& client() const { return *m_client; }
    void setProxyPort(int port) { m_client->setProxyPort(port); }

    QString describeState() const override;

protected:
    void created() override;

private:
    std::unique_ptr<AppHttpClient> m_client;
};

}  // namespace quillon
