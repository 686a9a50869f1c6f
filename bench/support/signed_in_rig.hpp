#pragma once

#include "main_road_rig.hpp"

#include "features/auth/model/subscription_state.hpp"
#include "features/auth/notifier/subscription_notifier.hpp"

#include <QCoreApplication>

#include <memory>

namespace quillon::bench {

// The main road for benchmarks: made at first use, signed in with the
// managed profile in place, the tunnel connecting without delay; gone while
// the application object still exists. Null when it could not sign in.
inline test::MainRoadRig* signedInRig() {
    static std::unique_ptr<test::MainRoadRig> holder;
    if (holder) return holder.get();
    using namespace std::chrono_literals;
    auto made = std::make_unique<test::MainRoadRig>(
        test::MainRoadRig::Options{.fixedEnginePort = false, .tunnelConnectDelay = 0ms});
    if (!made->startUp() || !made->signInThroughBrowser()) return nullptr;
    auto& subscription = made->get<SubscriptionNotifier>();
    if (!test::MainRoadRig::waitUntil([&] { return subscription.state().is<SubscriptionReady>(); }))
        return nullptr;
    holder = std::move(made);
    qAddPostRoutine([] { holder.reset(); });
    return holder.get();
}

}  // namespace quillon::bench
