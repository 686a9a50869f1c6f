#pragma once

#include "core/model/stream.hpp"
#include "core/state/holder.hpp"
#include "core/utils/wakeup.hpp"

#include <memory>
#include <optional>

namespace quillon {

// A holder that follows a stream of results: loading until the first event,
// then the latest value or failure. Building again (on `invalidate` or when a
// watched holder publishes) drops the old subscription and listens anew;
// `future` then gives the first event after that.
template <class T>
class StreamNotifier : public AsyncNotifier<T> {
public:
    ~StreamNotifier() override {
        // The build still waiting ends now, as its holder goes.
        this->markReleased();
        settle(&Wakeup::fireNow);
    }

    void invalidate() { this->refresh(); }

protected:
    explicit StreamNotifier(Container& container) : AsyncNotifier<T>(container) {}

    // The stream to follow; an exception becomes the failure state.
    virtual Stream<Result<T>> source() = 0;

    Flow<Result<T>> build() override {
        settle();
        m_subscription.cancel();
        auto first = std::make_shared<FirstEvent>();
        m_first = first;
        m_subscription = source().listen([this, first](const Result<T>& event) {
            if (!first->taken) {
                // Until the build completes, the latest event is its result.
                first->latest = event;
                first->wake->fire();
                return;
            }
            this->setState(event ? AsyncValue<T>(*event) : AsyncValue<T>(event.error()));
        });
        co_await *first->wake;
        first->taken = true;
        if (!first->latest) co_return fail(PlainError{QStringLiteral("superseded")});
        co_return std::move(*first->latest);
    }

private:
    struct FirstEvent {
        std::shared_ptr<Wakeup> wake = Wakeup::make();
        std::optional<Result<T>> latest;
        bool taken = false;
    };

    // Ends a build still waiting for its first event.
    void settle(void (Wakeup::*wake)() = &Wakeup::fire) {
        if (auto first = std::exchange(m_first, nullptr); first && !first->taken)
            (first->wake.get()->*wake)();
    }

    Subscription m_subscription;
    std::shared_ptr<FirstEvent> m_first;
};

}  // namespace quillon
