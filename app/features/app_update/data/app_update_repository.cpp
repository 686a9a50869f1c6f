/*
 * Asks the service for the newest release and turns the answer into a version entity or a failure.
 * fetch() does the request and throws on every bad outcome; getLatestVersion() catches whatever it
 * throws, so callers get a value either way. The provider builds the repository on first use
 * unless one was passed in.
 */
#include "features/app_update/data/app_update_repository.hpp"

#include "core/http_client/http_client_provider.hpp"
#include "features/app_update/model/app_update_failure.hpp"
#include "features/auth/data/service_endpoints_notifier.hpp"

namespace quillon {

namespace {

// Thrown when the feed's answer is known but carries no release.
struct NoRelease {};

// The body must not be empty: std::get would throw on it, and fetch() rules that out first. The
// text {"a":1} and a JSON string holding that text both give the same object.
nlohmann::ordered_json bodyObject(const HttpBody& body) {
    // A JSON text, sent as text or as a JSON string, is decoded first.
    auto decodeText = [](const std::string& text) {
        try {
            return nlohmann::ordered_json::parse(text);
        } catch (const nlohmann::json::exception&) {
            // Text that is not JSON is kept as a JSON string, leaving it to the entity's parser to
            // deal with.
            return nlohmann::ordered_json(text);
        }
    };
    if (const auto* text = std::get_if<QString>(&body)) return decodeText(text->toStdString());
    const auto& json = std::get<nlohmann::ordered_json>(body);
    if (json.is_string()) return decodeText(json.get<std::string>());
    return json;
}

}  // namespace

AppUpdateRepositoryImpl::AppUpdateRepositoryImpl(AppHttpClient& client, QUrl apiBase)
    : m_client(client), m_apiBase(std::move(apiBase)) {}

Fallible<RemoteVersionEntity> AppUpdateRepositoryImpl::getLatestVersion() {
    std::optional<std::pair<Failure, QString>> caught;
    try {
        co_return co_await fetch();
    } catch (const NoRelease&) {
        // A missing release has been logged already, so this failure carries no cause.
        co_return fail(AppUpdateFailure::unexpected());
    } catch (...) {
        caught = currentFailure();
    }
    // `caught` is set whenever this is reached, as the other paths have returned.
    co_return fail(AppUpdateFailure::unexpected(caught->first, caught->second));
}

QCoro::Task<RemoteVersionEntity> AppUpdateRepositoryImpl::fetch() {
    const QString url = serviceUrl(m_apiBase, QStringLiteral("/releases/latest/"),
                                   {{QStringLiteral("platform"), QStringLiteral("macos")},
                                    {QStringLiteral("channel"), QStringLiteral("stable")}})
                            .toString(QUrl::FullyEncoded);
    std::optional<HttpResponse> response;
    try {
        response = co_await m_client.get(url);
    } catch (const FailureException& e) {
        const auto* http = e.failure().as<HttpError>();
        // A 404 that arrives as an exception is unwrapped into a plain response, so it meets the
        // same check below as one returned normally. Other failures, such as a 500 thrown by the
        // client, go on to getLatestVersion() with their cause.
        if (!http || http->status() != 404) throw;
        response = *http->response;
    }
    if (response->status == 404) {
        logger().info(QStringLiteral("update checker: no published release for macos/stable"));
        throw NoRelease{};
    }
    // A 200 without a body counts as unexpected too, since there is nothing to parse.
    if (response->status != 200 || std::holds_alternative<std::monostate>(response->body)) {
        logger().warning(
            QStringLiteral("update checker: unexpected response %1").arg(response->status));
        throw NoRelease{};
    }
    co_return RemoteVersionEntity::fromJson(bodyObject(response->body));
}

AppUpdateRepositoryProvider::AppUpdateRepositoryProvider(
    Container& c, std::unique_ptr<AppUpdateRepository> repository)
    : Holder(c), m_repository(std::move(repository)) {}

AppUpdateRepository& AppUpdateRepositoryProvider::repository() {
    // The client and the base address are fetched at the first call, not when the provider is
    // constructed.
    if (!m_repository)
        m_repository = std::make_unique<AppUpdateRepositoryImpl>(
            container().get<HttpClientProvider>().client(),
            container().get<ServiceEndpointsNotifier>().state().apiBase);
    return *m_repository;
}

}  // namespace quillon
