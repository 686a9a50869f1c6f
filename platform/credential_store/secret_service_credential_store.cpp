#include "credential_store/secret_service_credential_store.hpp"

#include <QFuture>
#include <QPromise>

#include <QCoroFuture>

#include <libsecret/secret.h>

#include <dlfcn.h>

#include <expected>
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

QString failure(const char* what, const QString& reason) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what), reason);
}

}  // namespace

// The functions of libsecret this store calls, looked up once on the worker.
struct SecretServiceCredentialStore::Library {
    decltype(&secret_password_lookup_sync) lookup = nullptr;
    decltype(&secret_password_store_sync) store = nullptr;
    decltype(&secret_password_clear_sync) clear = nullptr;
    decltype(&secret_password_free) freePassword = nullptr;
    decltype(&g_error_free) freeError = nullptr;
    QString error;  // why it could not be loaded; empty when loaded
    bool tried = false;

    // Loads `file` once; the handle stays open for the process.
    void load(const QString& file) {
        if (tried) return;
        tried = true;
        void* handle = dlopen(file.toLocal8Bit().constData(), RTLD_LAZY | RTLD_LOCAL);
        if (!handle) {
            error = QString::fromLocal8Bit(dlerror());
            return;
        }
        const auto find = [&](auto& function, const char* name) {
            function =
                reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            if (!function && error.isEmpty())
                error = QStringLiteral("%1 has no %2").arg(file, QLatin1String(name));
        };
        find(freeError, "g_error_free");
        find(freePassword, "secret_password_free");
        find(clear, "secret_password_clear_sync");
        find(store, "secret_password_store_sync");
        find(lookup, "secret_password_lookup_sync");
    }

    // The error's message; frees the error.
    QString takeMessage(GError* error) const {
        const auto text = QString::fromUtf8(error ? error->message : "unknown error");
        if (error) freeError(error);
        return text;
    }
};

// Runs on the worker only, so the library is loaded once and without a lock.
const SecretServiceCredentialStore::Library& SecretServiceCredentialStore::loaded() {
    m_library->load(m_libraryFile);
    return *m_library;
}

SecretServiceCredentialStore::SecretServiceCredentialStore(QString library)
    : m_libraryFile(std::move(library)), m_library(std::make_unique<Library>()) {
    // One thread: calls reach the keyring in the order they were made.
    m_worker.setMaxThreadCount(1);
}

SecretServiceCredentialStore::~SecretServiceCredentialStore() {
    m_worker.waitForDone();
}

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

QCoro::Task<CredentialResult<std::optional<QString>>> SecretServiceCredentialStore::read(
    const QString& key) {
    using Result = CredentialResult<std::optional<QString>>;
    auto done = onWorker<Result>([this, key = key.toUtf8()]() -> Result {
        constexpr auto what = "cannot read from the keyring";
        const Library& lib = loaded();
        if (!lib.error.isEmpty()) return std::unexpected(failure(what, lib.error));
        GError* error = nullptr;
        gchar* value = lib.lookup(schema(), nullptr, &error, "key", key.constData(), nullptr);
        if (error) return std::unexpected(failure(what, lib.takeMessage(error)));
        if (!value) return std::nullopt;
        auto text = QString::fromUtf8(value);
        lib.freePassword(value);
        return text;
    });
    co_return co_await done;
}

QCoro::Task<CredentialResult<void>> SecretServiceCredentialStore::write(const QString& key,
                                                                        const QString& value) {
    using Result = CredentialResult<void>;
    auto done =
        onWorker<Result>([this, key = key.toUtf8(), value = value.toUtf8(),
                          label = QStringLiteral("Quillon: %1").arg(key).toUtf8()]() -> Result {
            constexpr auto what = "cannot write to the keyring";
            const Library& lib = loaded();
            if (!lib.error.isEmpty()) return std::unexpected(failure(what, lib.error));
            GError* error = nullptr;
            const bool stored =
                lib.store(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), value.constData(),
                          nullptr, &error, "key", key.constData(), nullptr);
            if (!stored || error) return std::unexpected(failure(what, lib.takeMessage(error)));
            return {};
        });
    co_return co_await done;
}

QCoro::Task<CredentialResult<void>> SecretServiceCredentialStore::remove(const QString& key) {
    using Result = CredentialResult<void>;
    auto done = onWorker<Result>([this, key = key.toUtf8()]() -> Result {
        constexpr auto what = "cannot remove from the keyring";
        const Library& lib = loaded();
        if (!lib.error.isEmpty()) return std::unexpected(failure(what, lib.error));
        GError* error = nullptr;
        lib.clear(schema(), nullptr, &error, "key", key.constData(), nullptr);
        if (error) return std::unexpected(failure(what, lib.takeMessage(error)));
        return {};
    });
    co_return co_await done;
}

}  // namespace quillon::platform
