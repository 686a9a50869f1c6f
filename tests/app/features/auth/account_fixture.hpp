#pragma once

#include "app_account_service.hpp"
#include "app/core/preferences/log_capture.hpp"
#include "core/http_client/http_error.hpp"
#include "core/state/container.hpp"
#include "credential_store/memory_credential_store.hpp"
#include "key_value_store/memory_key_value_store.hpp"
#include "features/auth/data/auth_api.hpp"
#include "features/auth/data/auth_storage.hpp"
#include "features/auth/notifier/auth_notifier.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QStringList>

namespace quillon::test {

// What an account test needs besides the service: a container, the log and
// a credential store in memory.
class AccountBase : public ::testing::Test {
protected:
    AccountBase() : credentials(std::make_shared<platform::MemoryCredentialStore>()) {}

    LogCapture logs;
    std::shared_ptr<platform::MemoryCredentialStore> credentials;
    // Until a test hands it to a root view, which then owns it; the test
    // must not reach `container` once that view is gone.
    std::unique_ptr<Container> ownedContainer = std::make_unique<Container>(Environment::dev);
    Container& container = *ownedContainer;
};

// The application's view of one local account service, over a base that
// gives `container`, `logs` and `credentials`: the service addresses point
// at it, the stored sign-in lives in memory, and the links to the connection
// and the profiles are recorded in `calls`.
template <class Base>
class AccountFixtureOn : protected AppAccountService, public Base {
protected:
    AccountFixtureOn() {
        this->container.template overrideWith<AuthStorage>(
            [this](Container& c) { return std::make_unique<AuthStorage>(c, store(), authSettings); });
        this->container.template overrideWith<AuthNotifier>(
            [this](Container& c) { return std::make_unique<AuthNotifier>(c, links(c)); });
    }

    // The store the application sees; the plain memory store by default.
    virtual std::shared_ptr<platform::CredentialStore> store() { return this->credentials; }

    // A link that records its call, and fails when its name is in `failing`.
    std::function<QCoro::Task<>()> recorded(QString name) {
        return [this, name]() -> QCoro::Task<> {
            calls << name;
            if (failing.contains(name)) throw FailureException(PlainError{name + " failed"});
            co_return;
        };
    }
    virtual AuthNotifierLinks links(Container&) {
        return {recorded(QStringLiteral("abortConnection")),
                recorded(QStringLiteral("clearAllProfiles")),
                recorded(QStringLiteral("recheckSubscription")),
                {},
                [this](bool owed) { calls << (owed ? QStringLiteral("tellRemovalOwed") : QStringLiteral("tellSignOutNotKept")); }};
    }

    AuthNotifier& auth() { return this->container.template get<AuthNotifier>(); }
    AuthApi& api() { return this->container.template get<AuthApi>(); }

    // Waits for the stored sign-in to be loaded.
    AuthNotifier& loadedAuth() {
        auto& a = auth();
        EXPECT_TRUE(spinUntil([&] { return !a.state().template is<AuthLoading>(); }));
        return a;
    }

    // Signed in as the service's current account, as after a start, once
    // the e-mail came.
    AuthNotifier& signedIn() {
        const auto tokens = service.signIn();
        put(AuthStorage::accessKey, tokens.access);
        put(AuthStorage::refreshKey, tokens.refresh);
        auto& a = loadedAuth();
        EXPECT_TRUE(spinUntil([&] {
            const auto* in = a.state().template as<AuthSignedIn>();
            return in && in->email;
        }));
        return a;
    }

    void put(const QString& key, const std::string& value) {
        ASSERT_TRUE(await(this->credentials->write(key, QString::fromStdString(value))));
    }
    std::optional<QString> stored(const QString& key) {
        return await(this->credentials->read(key)).value();
    }
    QStringList storedKeys() {
        QStringList keys;
        for (const auto& key : AuthStorage::keys())
            if (stored(key)) keys << key;
        return keys;
    }

    // No log record holds any of the texts, in its message, its error or its
    // stack trace.
    void expectLogsFreeOf(const std::vector<std::string>& secrets) {
        for (const auto& record : this->logs.records()) {
            const QString line = record.message + QLatin1Char(' ') +
                                 (record.error ? record.error->toString() : QString()) +
                                 QLatin1Char(' ') + record.stackTrace;
            for (const auto& secret : secrets)
                EXPECT_FALSE(line.contains(QString::fromStdString(secret))) << line.toStdString();
        }
    }

    AccountService& service = account;
    // Where the stored sign-in's owed removal is recorded.
    std::shared_ptr<platform::MemoryKeyValueStore> authSettings =
        std::make_shared<platform::MemoryKeyValueStore>();
    QStringList calls;
    QStringList failing;
};

using AccountFixture = AccountFixtureOn<AccountBase>;

inline std::string apiPath(const std::string& path) {
    return AccountService::kApi + path;
}

// The HTTP error a task ended with; fails the test when it ended otherwise.
template <class T>
std::optional<HttpError> httpErrorOf(QCoro::Task<T>&& task) {
    try {
        await(std::move(task));
    } catch (const FailureException& e) {
        if (const auto* http = e.failure().as<HttpError>()) return *http;
        ADD_FAILURE() << "not an HTTP error: " << e.failure().toString().toStdString();
        return std::nullopt;
    }
    ADD_FAILURE() << "no error";
    return std::nullopt;
}
template <class T, auto F>
std::optional<HttpError> httpErrorOf(BasicFlow<T, F>&& flow) {
    return httpErrorOf(std::move(flow).task());
}

}  // namespace quillon::test
