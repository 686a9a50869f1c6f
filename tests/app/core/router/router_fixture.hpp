/*
 * Test doubles and a ready container for tests that need routing without a real sign-in,
 * subscription lookup, stored settings or host links. RouterRig registers the doubles as overrides
 * in its container, so code under test that asks for the usual notifier types receives the
 * scripted ones. A test then changes state through the rig's helpers, and the holders that watch
 * it react as they would in the app. Overrides are set in the constructor, before anything is
 * taken from the container.
 */
#pragma once

#include "support/support.hpp"

#include "core/preferences/general_preferences.hpp"
#include "core/preferences/preferences_store.hpp"
#include "core/router/active_breakpoint_notifier.hpp"
#include "core/router/deep_linking/deep_link_component.hpp"
#include "core/state/container.hpp"
#include "features/auth/data/auth_storage.hpp"
#include "features/auth/notifier/auth_notifier.hpp"
#include "features/auth/notifier/subscription_notifier.hpp"

#include "credential_store/memory_credential_store.hpp"
#include "key_value_store/memory_key_value_store.hpp"

#include <QTimer>

namespace quillon::test {

// A sign-in state set by the test; nothing is loaded.
class ScriptedAuth : public AuthNotifier {
public:
    explicit ScriptedAuth(Container& c) : AuthNotifier(c) {}
    void put(const AuthState::Ref& s) { setState(s); }

protected:
    void created() override {}
};

// A subscription state set by the test, ready at first; nothing is looked up.
class ScriptedSubscription : public SubscriptionNotifier {
public:
    explicit ScriptedSubscription(Container& c) : SubscriptionNotifier(c) { put(SubscriptionReady{}); }
    void put(SubscriptionState s) { setState(std::make_shared<const SubscriptionState>(std::move(s))); }

protected:
    void created() override {}
    // Left empty so that a rebuild cannot replace the state the test has put in.
    void rebuild() override {}
};

// The host's deep-link component as a script: a launch link, and later links
// pushed by the test.
class ScriptedDeepLinks : public DeepLinkComponent {
public:
    explicit ScriptedDeepLinks(Container& c) : DeepLinkComponent(c) {}

    std::optional<QString> launch;
    // Lets a test check that the launch link is asked for just once.
    int launchAsked = 0;

    Flow<std::optional<QString>> launchLink() override {
        ++launchAsked;
        co_return launch;
    }
    Stream<QString> laterLinks() override {
        // The lambda holds the shared cell and not `this`, so the stream does not depend on the
        // component's lifetime. Listening stores the sink in the cell.
        return Stream<QString>([sink = m_sink](StreamSink<QString> given) {
            *sink = given;
            // The stream may end after the component is gone.
            return Subscription([weak = std::weak_ptr(sink)] {
                // Emptying the cell is what makes listening() false again after the subscription
                // ends.
                if (auto s = weak.lock()) *s = {};
            });
        });
    }
    // A link pushed while nobody listens is lost, not queued, so tests wait for listening() first.
    void push(const QString& link) {
        if (m_sink->data) m_sink->data(link);
    }
    bool listening() const { return static_cast<bool>(m_sink->data); }

private:
    std::shared_ptr<StreamSink<QString>> m_sink = std::make_shared<StreamSink<QString>>();
};

// A container with the settings and the stored sign-in in memory and the
// sign-in, subscription and deep links scripted.
struct RouterRig {
    std::shared_ptr<platform::MemoryKeyValueStore> store =
        std::make_shared<platform::MemoryKeyValueStore>();
    std::shared_ptr<platform::MemoryCredentialStore> secrets =
        std::make_shared<platform::MemoryCredentialStore>();
    Container c{Environment::dev};

    explicit RouterRig(bool introCompleted = true) {
        // Written before any preferences are opened on the store. With false nothing is written,
        // so the key is absent as on a fresh install.
        if (introCompleted) await(store->set("intro_completed", true));
        c.overrideWith<PreferencesStore>(
            [s = store](Container& cc) { return PreferencesStore::opened(cc, s); });
        c.overrideWith<AuthStorage>(
            [s = secrets, k = store](Container& cc) { return std::make_unique<AuthStorage>(cc, s, k); });
        c.overrideWith<AuthNotifier>([](Container& cc) { return std::make_unique<ScriptedAuth>(cc); });
        c.overrideWith<SubscriptionNotifier>(
            [](Container& cc) { return std::make_unique<ScriptedSubscription>(cc); });
        c.overrideWith<DeepLinkComponent>(
            [](Container& cc) { return std::make_unique<ScriptedDeepLinks>(cc); });
    }

    // The casts here and below hold because the constructor's overrides create exactly these
    // types.
    ScriptedAuth& auth() { return static_cast<ScriptedAuth&>(c.get<AuthNotifier>()); }
    ScriptedSubscription& subscription() {
        return static_cast<ScriptedSubscription&>(c.get<SubscriptionNotifier>());
    }
    ScriptedDeepLinks& links() { return static_cast<ScriptedDeepLinks&>(c.get<DeepLinkComponent>()); }
    // Another token with the same session number stands for a renewed token of one sign-in.
    void signIn(const QString& token = "t", quint64 session = 1) {
        auth().put(AuthState::signedIn(token, std::nullopt, session));
    }
    void signOut() { auth().put(AuthState::signedOut()); }
    void width(Breakpoints b) { c.get<ActiveBreakpointNotifier>().update(b); }
    // Goes through the preference's holder and not straight to the store, so that watchers hear of
    // the change. It returns once the update is done.
    void setIntro(bool done) { await(Preferences::introCompleted().get(c).update(done)); }
};

}  // namespace quillon::test
