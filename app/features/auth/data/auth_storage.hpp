#pragma once

#include "core/preferences/preferences_entry.hpp"
#include "core/state/holder.hpp"

#include "credential_store/credential_store.hpp"
#include "key_value_store/key_value_store.hpp"

#include <QStringList>

#include <memory>
#include <optional>

namespace quillon {

// The stored sign-in: the token pair, the e-mail and the state value of a
// browser sign-in under way, each an entry of the platform's protected
// credential store. A failing store raises FailureException. A removal that
// has not landed is recorded in the settings, outside the keyring, so that
// what it left is never taken for a sign-in.
class AuthStorage : public Holder {
    Q_OBJECT

public:
    static const QString accessKey;        // "quillon.auth.access"
    static const QString refreshKey;       // "quillon.auth.refresh"
    static const QString emailKey;         // "quillon.auth.email"
    static const QString pendingStateKey;  // "quillon.auth.pendingState"
    static QStringList keys();
    // The settings' record of a removal owed: "auth_removal_owed". In the
    // settings, not the keyring: it must hold when the keyring refuses.
    static const QString removalOwedKey;
    static const Preference<bool>& removalOwedPreference();

    // Over the desktop's keyring and the open settings store.
    explicit AuthStorage(Container& c);
    AuthStorage(Container& c, std::shared_ptr<platform::CredentialStore> store,
                std::shared_ptr<platform::KeyValueStore> settings);

    QCoro::Task<std::optional<QString>> readAccess();
    QCoro::Task<std::optional<QString>> readRefresh();
    QCoro::Task<std::optional<QString>> readEmail();
    QCoro::Task<std::optional<QString>> readPendingState();

    // Stores `access`; `refresh` and `email` only when given (an empty text
    // is stored as it is).
    SelfContainedFlow<> writeTokens(QString access, std::optional<QString> refresh = {},
                                    std::optional<QString> email = {});
    QCoro::Task<> writePendingState(QString state);
    QCoro::Task<> clearPendingState();
    // Removes all four entries; tries each even when one fails. The removal
    // is recorded in the settings before the first entry goes, and the
    // record dropped once all are gone: one that fails stays owed.
    SelfContainedFlow<> clearAll();
    // A removal was begun and has not landed: nothing stored may sign anyone
    // in until `clearAll` succeeds.
    bool removalOwed() const;

    QString describeState() const override { return QStringLiteral("<protected>"); }
    bool carriesSecrets() const override { return true; }

private:
    using Store = std::shared_ptr<platform::CredentialStore>;
    // Static: a call may end after the holder is gone.
    static QCoro::Task<std::optional<QString>> read(Store store, QString key);
    static QCoro::Task<> write(Store store, QString key, QString value);
    static QCoro::Task<> remove(Store store, QString key);

    Store m_store;
    PreferencesEntry<bool> m_removalOwed;
};

}  // namespace quillon
