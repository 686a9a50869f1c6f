#pragma once

#include "core/state/container.hpp"
#include "core/state/holder.hpp"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace quillon {

// Names a holder by its type where a source is asked for, beside providers
// and accessors: `watchAll(draw, holderType<A>, bProvider)`.
template <class H>
struct HolderType {
    H& get(Container& container) const { return container.get<H>(); }
};
template <class H>
inline constexpr HolderType<H> holderType{};

// A view's one link to the state holders it shows. Declare it as the last
// member of the widget, so it goes first: from then on nothing is drawn.
// Each watched holder is kept alive while the view exists, drawn at once and
// again after each change. The view keeps no holder reference of its own.
// A view is handed its builder's watch, never the container: only the root
// view, which owns the container, makes a watch over it.
class HolderWatch {
public:
    HolderWatch(QObject* view, Container& container) : m_view(view), m_container(&container) {}
    // The watch of a view that another view builds: over the same holders.
    HolderWatch(QObject* view, const HolderWatch& builder)
        : m_view(view), m_container(builder.m_container) {}
    ~HolderWatch() { clear(); }
    HolderWatch(const HolderWatch&) = delete;
    HolderWatch& operator=(const HolderWatch&) = delete;

    // Calls `draw(holder)` now and after every change of the holder. The
    // holder is given by its type, as itself, or by what finds it in the
    // container (a provider `H&(Container&)` or an accessor with `get`).
    template <class H, class F>
    H& watch(F draw) {
        return watch(m_container->get<H>(), std::move(draw));
    }
    template <class Source, class F>
    auto& watch(Source&& source, F draw) {
        return watchAll(std::move(draw), std::forward<Source>(source));
    }

    // For a drawing that reads several holders: `draw(a, b, ...)` now and
    // after a change of any of them, with all of them as they are then.
    // Each is named by its type or given as for `watch`.
    template <class... H, class F>
        requires(sizeof...(H) > 1)
    void watchAll(F draw) {
        watchAll(std::move(draw), m_container->get<H>()...);
    }
    template <class F, class... Sources>
        requires(sizeof...(Sources) > 0)
    auto& watchAll(F draw, Sources&&... sources) {
        return watchHolders(std::move(draw), find(std::forward<Sources>(sources))...);
    }

    // For an asynchronous holder: `draw(value)` with its latest value. While
    // it reloads, or when a reload fails, the view keeps the last value it
    // drew; `failed(error)` hears of failures when given.
    template <class H, class F>
    H& watchValue(H& holder, F draw,
                  std::function<void(const Failure&)> failed = {}) {
        return watch(holder, [draw = std::move(draw), failed = std::move(failed)](H& h) mutable {
            const auto& state = h.state();
            if (state.hasValue())
                draw(state.value());
            else if (state.hasError() && failed)
                failed(state.error());
        });
    }
    template <class H, class F>
    H& watchValue(F draw, std::function<void(const Failure&)> failed = {}) {
        return watchValue(m_container->get<H>(), std::move(draw), std::move(failed));
    }

    // What a view reads once as it builds (an address, a name): `f(holder)`,
    // the holder neither drawn again nor kept. Given as for `watch`.
    template <class H, class F>
    decltype(auto) read(F f) const {
        return f(m_container->get<H>());
    }
    template <class Source, class F>
    decltype(auto) read(Source&& source, F f) const {
        return f(find(std::forward<Source>(source)));
    }

    // Calls `f(holder)` while the container exists: for what a view starts
    // on a press. The holder is found now and not kept.
    template <class H, class F>
    void act(F f) const {
        if (Container* c = container()) f(c->get<H>());
    }
    // The same for a holder found by a provider or an accessor.
    template <class Source, class F>
    void act(Source&& source, F f) const {
        if (container()) f(find(std::forward<Source>(source)));
    }

    // Builds a view over the same holders: `V(*this, args...)`, the view
    // taking this watch as its builder's; null once the container is gone.
    template <class V, class... Args>
    V* make(Args&&... args) const {
        return container() ? new V(*this, std::forward<Args>(args)...) : nullptr;
    }

    // Keeps the holder alive (and so at work) without drawing anything.
    // Given as for `watch`.
    template <class H>
    H& keep() {
        return keep(m_container->get<H>());
    }
    template <class Source>
    auto& keep(Source&& source) {
        auto& holder = find(std::forward<Source>(source));
        m_refs.push_back(m_container->watch(holder));
        return holder;
    }

    // Forgets every holder: no more drawing, nothing kept alive.
    void clear() {
        for (auto& c : m_connections) QObject::disconnect(c);
        m_connections.clear();
        m_refs.clear();
    }

private:
    // Null once the container is gone. Private: a view reaches its holders
    // only through the calls above.
    Container* container() const { return m_container; }

    template <class Source>
    decltype(auto) find(Source&& source) const {
        using S = std::remove_cvref_t<Source>;
        if constexpr (std::is_base_of_v<Holder, S>)
            return (source);
        else if constexpr (std::is_invocable_v<Source, Container&>)
            return source(*container());
        else
            return source.get(*container());
    }

    // Drawn once at the start, not once per holder; each change draws with
    // every holder that is still there.
    template <class F, class H, class... More>
    H& watchHolders(F draw, H& first, More&... more) {
        keep(first);
        (keep(more), ...);
        auto redraw = [draw = std::make_shared<F>(std::move(draw)),
                       held = std::tuple(QPointer<H>(&first), QPointer<More>(&more)...)] {
            std::apply([&](const auto&... h) {
                if ((h && ...)) (*draw)(*h...);
            }, held);
        };
        auto connect = [&](Holder& holder) {
            m_connections.push_back(QObject::connect(&holder, &Holder::changed, m_view, redraw));
        };
        connect(first);
        (connect(more), ...);
        redraw();
        return first;
    }

    QObject* m_view;
    QPointer<Container> m_container;
    std::vector<Container::Ref> m_refs;
    std::vector<QMetaObject::Connection> m_connections;
};

}  // namespace quillon
