#include "credential_store/secret_service_credential_store.hpp"

#include <QFuture>
#include <QPromise>

#include <QCoroFuture>

#include <libsecret/secret.h>

#include <memory>

namespace quillon::platform {

namespace {

const SecretSchema* schema() {
    static const SecretSchema instance = [] {
        SecretSchema s{};
        s.name = "app.quillon.Credential";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = "key";
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return &instance;
}

// Takes the error's message and frees it.
QString failure(GError* error, const char* what) {
    const auto text = QStringLiteral("%1: %2").arg(QLatin1String(what),
                                                   QString::fromUtf8(error ? error->message : "unknown error"));
    if (error) g_error_free(error);
    return text;
}

}  // namespace

SecretServiceCredentialStore::SecretServiceCredentialStore() {
    // One thread: calls reach the keyring in the order they were made.
    m_worker.setMaxThreadCount(1);
}

SecretServiceCredentialStore::~SecretServiceCredentialStore() { m_worker.waitForDone(); }

template <class T>
QFuture<T> SecretServiceCredentialStore::onWorker(std::function<T()> job) {
    auto promise = std::make_shared<QPromise<T>>();
    auto future = promise->future();
    promise->start();
    m_worker.start([promise, job = std::move(job)] {
        promise->addResult(job());
        promise->finish();
    });
    return future;
}

QCoro::Task<CredentialResult<std::optional<QString>>> SecretServiceCredentialStore::read(const QString& key) {
    using Result = CredentialResult<std::optional<QString>>;
    auto done = onWorker<Result>([key = key.toUtf8()]() -> Result {
        GError* error = nullptr;
        gchar* value = secret_password_lookup_sync(schema(), nullptr, &error, "key", key.constData(), nullptr);
        if (error) return std::unexpected(failure(error, "cannot read from the keyring"));
        if (!value) return std::nullopt;
        auto text = QString::fromUtf8(value);
        secret_password_free(value);
        return text;
    });
    co_return co_await done;
}

QCoro::Task<CredentialResult<void>> SecretServiceCredentialStore::write(const QString& key, const QString& value) {
    using Result = CredentialResult<void>;
    auto done = onWorker<Result>(
        [key = key.toUtf8(), value = value.toUtf8(), label = QStringLiteral("Quillon: %1").arg(key).toUtf8()]() -> Result {
            GError* error = nullptr;
            const bool stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                                           value.constData(), nullptr, &error, "key",
                                                           key.constData(), nullptr);
            if (!stored || error) return std::unexpected(failure(error, "cannot write to the keyring"));
            return {};
        });
    co_return co_await done;
}

QCoro::Task<CredentialResult<void>> SecretServiceCredentialStore::remove(const QString& key) {
    using Result = CredentialResult<void>;
    auto done = onWorker<Result>([key = key.toUtf8()]() -> Result {
        GError* error = nullptr;
        secret_password_clear_sync(schema(), nullptr, &error, "key", key.constData(), nullptr);
        if (error) return std::unexpected(failure(error, "cannot remove from the keyring"));
        return {};
    });
    co_return co_await done;
}

}  // namespace quillon::platform
