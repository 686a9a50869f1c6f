#pragma once

#include "core/model/result.hpp"
#include "core/state/flow.hpp"
#include "core/utils/wakeup.hpp"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroSignal>

#include <memory>
#include <new>
#include <variant>

namespace quillon {

class Container;

// Base of every state holder. A holder is created on first use by its
// Container, owned by it, and publishes its state through `changed`.
class Holder : public QObject {
    Q_OBJECT

public:
    explicit Holder(Container& container);
    // A holder that was not deleted (a test's on the stack, one made by
    // make_shared) marks itself first thing in its destructor; one that did
    // not ends the program here.
    ~Holder() override;
    // Every delete of a holder, by its container, a smart pointer or a
    // QObject parent: the holder is marked as going before any of its
    // members goes, so a flow that a member's destructor wakes ends there.
    static void operator delete(Holder* holder, std::destroying_delete_t);

    Container& container() const { return m_container; }

    // Name in the state log: the declared name, or the class name.
    virtual QString holderName() const;
    // Text form of the state for the state log.
    virtual QString describeState() const { return QStringLiteral("<state>"); }
    // Holders whose state carries secrets are left out of the state log.
    virtual bool carriesSecrets() const { return false; }

    // For auto-dispose holders: while kept alive, losing the last watcher does
    // not release the holder.
    void setKeepAlive(bool keep);
    bool keepAlive() const { return m_keepAlive; }
    // Whether the holder has begun to go.
    bool isEnding() const { return m_span->ending; }

Q_SIGNALS:
    // The state was replaced by another state object.
    void changed();
    // The number of its watchers changed (auto-dispose bookkeeping).
    void watchersChanged(int watchers);

protected:
    // Called once right after the container stored the holder; start
    // asynchronous work here, not in the constructor.
    virtual void created() {}
    // Called when a watched holder published. Reset and rebuild the state.
    virtual void rebuild() {}

    // Rebuilds this holder whenever `H` publishes.
    template <class H>
    H& watch();
    template <class H>
    H& watch(H& other);
    // Calls `fn` whenever `H` publishes, without rebuilding.
    template <class H, class F>
    H& listen(F fn);
    template <class H, class F>
    H& listen(H& other, F fn);

    void publish();

    // What this holder's fallible flows end with once it went ("holder
    // released" unless named here, in the constructor).
    void setReleased(Failure released);
    // Marks the holder as going: its flows end at their next wait. Its
    // delete marks it; a holder destroyed otherwise marks itself first
    // thing in its destructor.
    void markEnding();

private:
    friend class Container;
    friend std::shared_ptr<const Lifespan> flow_detail::spanOf(const Holder&);
    friend std::shared_ptr<const Lifespan> flow_detail::containerSpanOf(const Holder&);
    void watchHolder(Holder& other);

    Container& m_container;
    bool m_keepAlive = false;
    std::shared_ptr<Lifespan> m_span = std::make_shared<Lifespan>();
    std::shared_ptr<const Lifespan> m_containerSpan;
};

// A holder of one synchronous state value. States are shared immutable
// objects: setting another object notifies, setting the same object does not.
template <class T>
class Notifier : public Holder {
public:
    using State = T;

    const T& state() const { return *m_state; }
    std::shared_ptr<const T> stateRef() const { return m_state; }

protected:
    Notifier(Container& container, T initial)
        : Holder(container), m_state(std::make_shared<const T>(std::move(initial))) {}

    void setState(T value) { setState(std::make_shared<const T>(std::move(value))); }
    void setState(std::shared_ptr<const T> value) {
        if (value == m_state) return;
        m_state = std::move(value);
        publish();
    }

private:
    std::shared_ptr<const T> m_state;
};

// The state of an asynchronous holder: loading, a value, or a failure.
template <class T>
class AsyncValue {
public:
    AsyncValue() = default;
    AsyncValue(T value) : m_v(std::move(value)) {}              // NOLINT
    AsyncValue(Failure error) : m_v(std::move(error)) {}        // NOLINT
    bool isLoading() const { return std::holds_alternative<std::monostate>(m_v); }
    bool hasValue() const { return std::holds_alternative<T>(m_v); }
    bool hasError() const { return std::holds_alternative<Failure>(m_v); }
    const T& value() const { return std::get<T>(m_v); }
    const Failure& error() const { return std::get<Failure>(m_v); }
    bool operator==(const AsyncValue&) const = default;

private:
    std::variant<std::monostate, T, Failure> m_v;
};

// A holder whose value is computed by an asynchronous build. The build starts
// when the holder is created and again on `refresh` or when a watched holder
// publishes.
template <class T>
class AsyncNotifier : public Notifier<AsyncValue<T>> {
public:
    // The value once the current build is done; the failure if it failed or
    // the holder was released first.
    Flow<Result<T>> future() {
        while (this->state().isLoading()) {
            const auto published = m_published->wake;
            co_await *published;
        }
        if (this->state().hasError()) co_return fail(this->state().error());
        co_return this->state().value();
    }

    // Starts a new build; a released holder starts none.
    void refresh() { startBuild(); }

protected:
    explicit AsyncNotifier(Container& container) : Notifier<AsyncValue<T>>(container, {}) {
        // Waiters wake on the next turn, as after any signal of the holder.
        QObject::connect(
            this, &Holder::changed, this,
            [this] { std::exchange(m_published->wake, Wakeup::make())->fireNow(); },
            Qt::QueuedConnection);
        // The waiters of a released holder wake once the object is gone, when
        // every QPointer to it reads null too: a flow of the holder ends, and
        // other code finds it gone. No later turn may come, so they wake at once.
        QObject::connect(this, &QObject::destroyed,
                         [published = m_published] { published->wake->fireNow(); });
    }

    virtual Flow<Result<T>> build() = 0;

    void created() override { startBuild(); }
    void rebuild() override { startBuild(); }

    void setValue(T value) { this->setState(AsyncValue<T>(std::move(value))); }

    // The holder is going away: no build starts, and a build that ends from
    // now on publishes nothing. A subclass whose destructor ends its build
    // calls this first.
    void markReleased() { this->markEnding(); }

private:
    void startBuild() {
        if (this->isEnding()) return;
        const auto generation = ++m_generation;
        if (!this->state().isLoading()) this->setState(AsyncValue<T>());
        run(generation);
    }
    Flow<> run(quint64 generation) {
        Result<T> result = fail(PlainError{});
        try {
            result = co_await build();
        } catch (...) {
            result = fail(currentFailure().first);
        }
        // A later build supersedes this one.
        if (generation != m_generation) co_return;
        this->setState(result ? AsyncValue<T>(std::move(*result)) : AsyncValue<T>(result.error()));
    }

    quint64 m_generation = 0;
    // Fired (and replaced) after each publish, and on release; shared with
    // the release's handler.
    struct Published {
        std::shared_ptr<Wakeup> wake = Wakeup::make();
    };
    std::shared_ptr<Published> m_published = std::make_shared<Published>();
};

}  // namespace quillon

#include "core/state/container.hpp"

namespace quillon {

template <class H>
H& Holder::watch() {
    return watch(m_container.get<H>());
}
template <class H>
H& Holder::watch(H& other) {
    watchHolder(other);
    return other;
}
template <class H, class F>
H& Holder::listen(F fn) {
    return listen(m_container.get<H>(), std::move(fn));
}
template <class H, class F>
H& Holder::listen(H& other, F fn) {
    m_container.retain(other);
    QObject::connect(&other, &Holder::changed, this, [fn = std::move(fn), &other]() mutable { fn(other); });
    QObject::connect(this, &QObject::destroyed, &m_container,
                     [c = &m_container, o = QPointer<Holder>(&other)] {
                         if (o) c->release(*o);
                     });
    return other;
}

}  // namespace quillon
