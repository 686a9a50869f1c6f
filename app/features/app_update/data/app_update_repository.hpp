#pragma once

#include "core/logger/logger.hpp"
#include "core/model/result.hpp"
#include "core/state/holder.hpp"
#include "core/app_info/remote_version_entity.hpp"

#include <QUrl>

#include <memory>

namespace quillon {

class AppHttpClient;

// Where the latest published release is learned.
class AppUpdateRepository {
public:
    virtual ~AppUpdateRepository() = default;
    // The latest release of the stable channel, or an AppUpdateFailure.
    virtual Fallible<RemoteVersionEntity> getLatestVersion() = 0;
};

// The release feed "/releases/latest/" under the account service's base
// address, read with the shared HTTP client.
class AppUpdateRepositoryImpl : public AppUpdateRepository, public InfraLogger {
public:
    AppUpdateRepositoryImpl(AppHttpClient& client, QUrl apiBase);
    Fallible<RemoteVersionEntity> getLatestVersion() override;

private:
    QCoro::Task<RemoteVersionEntity> fetch();

    AppHttpClient& m_client;
    QUrl m_apiBase;
};

// The process-wide repository: the feed over the shared HTTP client unless
// one is given.
class AppUpdateRepositoryProvider : public Holder {
    Q_OBJECT

public:
    explicit AppUpdateRepositoryProvider(Container& c,
                                         std::unique_ptr<AppUpdateRepository> repository = nullptr);
    AppUpdateRepository& repository();

private:
    std::unique_ptr<AppUpdateRepository> m_repository;
};

}  // namespace quillon
