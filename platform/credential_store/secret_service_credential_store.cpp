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

SecretSchema credentialSchema(SecretSchemaFlags flags) {
    SecretSchema s{};
    s.name = "app.quillon.Credential";
    s.flags = flags;
    s.attributes[0].name = "key";
    s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return s;
}

const SecretSchema* schema() {
    static const SecretSchema instance = credentialSchema(SECRET_SCHEMA_NONE);
    return &instance;
}

// The same, but a search by it leaves out the schema's name: a collection
// locked from its file matches only the item's own attributes.
const SecretSchema* schemaByKey() {
    static const SecretSchema instance = credentialSchema(SECRET_SCHEMA_DONT_MATCH_NAME);
    return &instance;
}

const QString kLocked = QStringLiteral("the keyring is locked");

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
    decltype(&secret_service_disconnect) disconnect = nullptr;
    decltype(&secret_service_get_sync) service = nullptr;
    decltype(&secret_service_search_for_dbus_paths_sync) searchPaths = nullptr;
    decltype(&secret_service_unlock_dbus_paths_sync) unlockPaths = nullptr;
    decltype(&secret_attributes_build) attributes = nullptr;
    decltype(&g_hash_table_unref) freeAttributes = nullptr;
    decltype(&g_strfreev) freeStrings = nullptr;
    decltype(&g_object_unref) unref = nullptr;
    decltype(&g_error_free) freeError = nullptr;
    decltype(&g_dbus_error_quark) dbusErrorQuark = nullptr;
    decltype(&g_dbus_error_register_error) registerDbusError = nullptr;
    decltype(&g_quark_from_static_string) quark = nullptr;
    GQuark dbusError = 0;
    GQuark ownError = 0;
    QString error;  // why it could not be loaded; empty when loaded
    bool tried = false;

    // The service's error for a session it no longer has; libsecret does not
    // map it, and drops the remote name from the error it passes on.
    static constexpr gint kNoSession = 1;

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
        find(disconnect, "secret_service_disconnect");
        find(service, "secret_service_get_sync");
        find(searchPaths, "secret_service_search_for_dbus_paths_sync");
        find(unlockPaths, "secret_service_unlock_dbus_paths_sync");
        find(attributes, "secret_attributes_build");
        find(freeAttributes, "g_hash_table_unref");
        find(freeStrings, "g_strfreev");
        find(unref, "g_object_unref");
        find(dbusErrorQuark, "g_dbus_error_quark");
        find(registerDbusError, "g_dbus_error_register_error");
        find(quark, "g_quark_from_static_string");
        if (!error.isEmpty()) return;
        dbusError = dbusErrorQuark();
        ownError = quark("quillon-secret-service-error");
        registerDbusError(ownError, kNoSession, "org.freedesktop.Secret.Error.NoSession");
    }

    // The service, or the session this process opened with it, is gone: the
    // daemon was restarted since.
    bool gone(const GError* e) const {
        if (e->domain == ownError) return e->code == kNoSession;
        return e->domain == dbusError &&
               (e->code == G_DBUS_ERROR_SERVICE_UNKNOWN || e->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
                e->code == G_DBUS_ERROR_UNKNOWN_OBJECT);
    }

    // Runs `call`, which fills the error it is given; when the service or
    // session is gone, drops them, so the next call opens both anew, and runs
    // it once more. Gives the last result and error.
    template <class Call>
    auto reopening(Call call) const {
        GError* e = nullptr;
        auto result = call(&e);
        if (e && gone(e)) {
            freeError(e);
            e = nullptr;
            disconnect();
            result = call(&e);
        }
        return std::pair{result, e};
    }

    enum class Item { None, Unlocked, Locked };

    // What the keyring holds under `key`, found without unlocking anything:
    // a lookup or clear answers the same for a locked item as for none. The
    // item paths the service gives are read as they are: a collection that
    // came up locked from its file hides its items from a search that loads
    // them, though the service still lists them as locked.
    std::expected<Item, QString> item(const QByteArray& key) const {
        GHashTable* wanted = attributes(schemaByKey(), "key", key.constData(), nullptr);
        Item state = Item::None;
        const auto [searched, error] = reopening([&](GError** e) -> gboolean {
            SecretService* opened = service(SECRET_SERVICE_NONE, nullptr, e);
            if (!opened) return FALSE;
            gchar** unlocked = nullptr;
            gchar** locked = nullptr;
            // An unlocked item counts when it is this store's: another
            // program's may carry the same key. A locked one cannot be told
            // apart so.
            gboolean ok = searchPaths(opened, schemaByKey(), wanted, nullptr, nullptr, &locked, e);
            if (ok && !(locked && *locked))
                ok = searchPaths(opened, schema(), wanted, nullptr, &unlocked, nullptr, e);
            unref(opened);
            state = locked && *locked       ? Item::Locked
                    : unlocked && *unlocked ? Item::Unlocked
                                            : Item::None;
            freeStrings(unlocked);
            freeStrings(locked);
            return ok;
        });
        freeAttributes(wanted);
        if (error || !searched) return std::unexpected(takeMessage(error));
        return state;
    }

    // Asks the desktop to unlock the locked items under `key`; gives once the
    // user has answered, or nothing could ask. Neither a lookup nor a clear
    // asks for an item hidden by a collection that came up locked.
    void unlock(const QByteArray& key) const {
        GHashTable* wanted = attributes(schemaByKey(), "key", key.constData(), nullptr);
        const auto [asked, error] = reopening([&](GError** e) -> gboolean {
            SecretService* opened = service(SECRET_SERVICE_NONE, nullptr, e);
            if (!opened) return FALSE;
            gchar** locked = nullptr;
            gboolean ok = searchPaths(opened, schemaByKey(), wanted, nullptr, nullptr, &locked, e);
            if (ok && locked && *locked)
                ok = unlockPaths(opened, const_cast<const gchar**>(locked), nullptr, nullptr, e) >= 0;
            unref(opened);
            freeStrings(locked);
            return ok;
        });
        freeAttributes(wanted);
        if (error) freeError(error);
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
    QString key) {
    using Result = CredentialResult<std::optional<QString>>;
    auto done = onWorker<Result>([this, key = key.toUtf8()]() -> Result {
        constexpr auto what = "cannot read from the keyring";
        const Library& lib = loaded();
        if (!lib.error.isEmpty()) return std::unexpected(failure(what, lib.error));
        // Looked for first without unlocking, so that a locked item is
        // asked for once, whether its collection was locked as the program
        // ran (a lookup would ask again) or came up locked (a lookup does
        // not even see its items).
        auto held = lib.item(key);
        if (held && *held == Library::Item::Locked) {
            lib.unlock(key);
            held = lib.item(key);
        }
        if (!held) return std::unexpected(failure(what, held.error()));
        if (*held == Library::Item::None) return std::nullopt;
        // Still locked: no prompt could show, or the user said no.
        if (*held == Library::Item::Locked) return std::unexpected(failure(what, kLocked));
        const auto [value, error] = lib.reopening([&](GError** e) {
            return lib.lookup(schema(), nullptr, e, "key", key.constData(), nullptr);
        });
        if (error) return std::unexpected(failure(what, lib.takeMessage(error)));
        if (!value) return std::nullopt;
        auto text = QString::fromUtf8(value);
        lib.freePassword(value);
        return text;
    });
    co_return co_await done;
}

QCoro::Task<CredentialResult<void>> SecretServiceCredentialStore::write(QString key,
                                                                        QString value) {
    using Result = CredentialResult<void>;
    auto done =
        onWorker<Result>([this, key = key.toUtf8(), value = value.toUtf8(),
                          label = QStringLiteral("Quillon: %1").arg(key).toUtf8()]() -> Result {
            constexpr auto what = "cannot write to the keyring";
            const Library& lib = loaded();
            if (!lib.error.isEmpty()) return std::unexpected(failure(what, lib.error));
            const auto [stored, error] = lib.reopening([&](GError** e) {
                return lib.store(schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                 value.constData(), nullptr, e, "key", key.constData(), nullptr);
            });
            if (!stored || error) return std::unexpected(failure(what, lib.takeMessage(error)));
            return {};
        });
    co_return co_await done;
}

QCoro::Task<CredentialResult<void>> SecretServiceCredentialStore::remove(QString key) {
    using Result = CredentialResult<void>;
    auto done = onWorker<Result>([this, key = key.toUtf8()]() -> Result {
        constexpr auto what = "cannot remove from the keyring";
        const Library& lib = loaded();
        if (!lib.error.isEmpty()) return std::unexpected(failure(what, lib.error));
        const auto clear = [&]() -> std::expected<Library::Item, QString> {
            const auto [cleared, error] = lib.reopening([&](GError** e) {
                return lib.clear(schema(), nullptr, e, "key", key.constData(), nullptr);
            });
            if (error) return std::unexpected(lib.takeMessage(error));
            // Nothing removed: only right when nothing is there.
            return cleared ? Library::Item::None : lib.item(key);
        };
        auto held = clear();
        if (held && *held == Library::Item::Locked) {
            // Asked for as a read is, and cleared again once the user has
            // answered.
            lib.unlock(key);
            held = clear();
        }
        if (!held) return std::unexpected(failure(what, held.error()));
        if (*held == Library::Item::Locked) return std::unexpected(failure(what, kLocked));
        if (*held == Library::Item::Unlocked)
            return std::unexpected(failure(what, QStringLiteral("the item is still there")));
        return {};
    });
    co_return co_await done;
}

}  // namespace quillon::platform
