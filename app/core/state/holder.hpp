#pragma once

#include "core/model/result.hpp"
#include "core/utils/wakeup.hpp"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroSignal>

#include <memory>
#include <variant>

namespace quillon {

class Container;

// Base of every state holder. A holder is created on first use by its
// Container, owned by it, and publishes its state through `changed`.
class Holder : public QObject {
    Q_OBJECT

public:
    explicit Holder(Container& container);
    ~Holder() override;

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

private:
    friend class Container;
    void watchHolder(Holder& other);

    Container& m_container;
    bool m_keepAlive = false;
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
    ~AsyncNotifier() override { markReleased(); }

    // The value once the current build is done; the failure if it failed or
    // the holder was released first.
    QCoro::Task<Result<T>> future() {
        // After each wait `released` is asked first: the holder may be gone.
        const auto waits = m_waits;
        while (!waits->released && this->state().isLoading()) {
            const auto published = waits->published;
            co_await *published;
        }
        if (waits->released) co_return fail(PlainError{QStringLiteral("holder released")});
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
            [this] { std::exchange(m_waits->published, Wakeup::make())->fireNow(); },
            Qt::QueuedConnection);
        // The waiters of a released holder wake only once the object is gone,
        // when every QPointer to it reads null: code they run cannot reach
        // the half-destroyed holder. No later turn of the loop may come, so
        // they wake at once.
        QObject::connect(this, &QObject::destroyed, [waits = m_waits] {
            waits->released = true;
            waits->published->fireNow();
        });
    }

    virtual Fallible<T> build() = 0;

    void created() override { startBuild(); }
    void rebuild() override { startBuild(); }

    void setValue(T value) { this->setState(AsyncValue<T>(std::move(value))); }

    // The holder is going away: no build starts, and a build that ends from
    // now on publishes nothing. The callers of future() get the failure once
    // the object is gone. A subclass whose destructor ends its build calls
    // this first.
    void markReleased() { m_waits->released = true; }

private:
    // What the waiters and the builds share with the holder; they may
    // outlive it.
    struct Waits {
        bool released = false;
        // Fired (and replaced) after each publish, and on release.
        std::shared_ptr<Wakeup> published = Wakeup::make();
    };

    void startBuild() {
        if (m_waits->released) return;
        const auto generation = ++m_generation;
        if (!this->state().isLoading()) this->setState(AsyncValue<T>());
        run(generation);
    }
    QCoro::Task<> run(quint64 generation) {
        const auto waits = m_waits;
        Result<T> result = fail(PlainError{});
        try {
            result = co_await build();
        } catch (...) {
            result = fail(currentFailure().first);
        }
        // A later build or the holder's release supersedes this one.
        if (waits->released || generation != m_generation) co_return;
        this->setState(result ? AsyncValue<T>(std::move(*result)) : AsyncValue<T>(result.error()));
    }

    quint64 m_generation = 0;
    std::shared_ptr<Waits> m_waits = std::make_shared<Waits>();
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
