#pragma once

#include "core/state/container.hpp"
#include "core/state/holder.hpp"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quillon {

// A view's one link to the state holders it shows. Declare it as the last
// member of the widget, so it goes first: from then on nothing is drawn.
// Each watched holder is kept alive while the view exists, drawn at once and
// again after each change. The view keeps no holder reference of its own.
class HolderWatch {
public:
    HolderWatch(QObject* view, Container& container) : m_view(view), m_container(&container) {}
    // The watch of a view that another view builds: over the same holders,
    // so the container itself never passes through the views.
    HolderWatch(QObject* view, const HolderWatch& builder)
        : m_view(view), m_container(builder.m_container) {}
    ~HolderWatch() { clear(); }
    HolderWatch(const HolderWatch&) = delete;
    HolderWatch& operator=(const HolderWatch&) = delete;

    // The container, or null once it is gone.
    Container* container() const { return m_container; }

    // Calls `draw(holder)` now and after every change of the holder.
    template <class H, class F>
    H& watch(F draw) {
        return watch(m_container->get<H>(), std::move(draw));
    }
    template <class H, class F>
    H& watch(H& holder, F draw) {
        keep(holder);
        auto redraw = [draw = std::move(draw), h = QPointer<H>(&holder)]() mutable {
            if (h) draw(*h);
        };
        m_connections.push_back(QObject::connect(&holder, &Holder::changed, m_view, redraw));
        redraw();
        return holder;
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

    // Calls `f(holder)` while the container exists: for what a view starts
    // on a press. The holder is found now and not kept.
    template <class H, class F>
    void act(F f) const {
        if (m_container) f(m_container->get<H>());
    }
    // The same for a holder found by an accessor (`accessor.get(container)`).
    template <class Accessor, class F>
    void act(const Accessor& accessor, F f) const {
        if (m_container) f(accessor.get(*m_container));
    }

    // Builds a view over the same holders: `V(container, args...)`.
    template <class V, class... Args>
    V* make(Args&&... args) const {
        return new V(*m_container, std::forward<Args>(args)...);
    }

    // Keeps the holder alive (and so at work) without drawing anything.
    template <class H>
    H& keep() {
        return keep(m_container->get<H>());
    }
    template <class H>
    H& keep(H& holder) {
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
    QObject* m_view;
    QPointer<Container> m_container;
    std::vector<Container::Ref> m_refs;
    std::vector<QMetaObject::Connection> m_connections;
};

}  // namespace quillon
